/*
 * Derives world values from local ones by walking up the parents on each call, so a read costs
 * time in proportion to depth. The setters go the other way: they bring a world value into the
 * parent's space and store the result as local. Rotation and scale are accumulated apart from the
 * matrix, which keeps scale out of Rotation.
 */
#include "engine/scene/Transform.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/scene/Node.h"

namespace engine {

void Transform::SetLocalEulerDegrees(const glm::vec3& degrees) {
    glm::vec3 r = glm::radians(degrees);
    glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    localRotation_ = glm::normalize(qy * qx * qz);
}

glm::vec3 Transform::LocalEulerDegrees() const {
    return glm::degrees(glm::eulerAngles(localRotation_));
}

glm::mat4 Transform::LocalMatrix() const {
    // The rightmost factor acts first: scale, rotate, then move. With scale 2, no rotation and
    // position (1,0,0), the point (3,0,0) becomes (7,0,0).
    glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition_);
    m *= glm::mat4_cast(localRotation_);
    m = glm::scale(m, localScale_);
    return m;
}

glm::mat4 Transform::LocalToWorld() const {
    glm::mat4 m = LocalMatrix();
    // Each ancestor multiplies on the left, so the root's matrix acts last.
    for (Node* p = owner_.Parent(); p != nullptr; p = p->Parent()) m = p->GetTransform().LocalMatrix() * m;
    return m;
}

glm::mat4 Transform::WorldToLocal() const {
    return glm::inverse(LocalToWorld());
}

glm::vec3 Transform::Position() const {
    return glm::vec3(LocalToWorld()[3]);
}

glm::quat Transform::Rotation() const {
    glm::quat q = localRotation_;
    for (Node* p = owner_.Parent(); p != nullptr; p = p->Parent()) q = p->GetTransform().localRotation_ * q;
    return q;
}

glm::vec3 Transform::LossyScale() const {
    glm::vec3 s = localScale_;
    // A product per axis ignores rotations between levels, so it is inexact under a rotated parent
    // with uneven scale.
    for (Node* p = owner_.Parent(); p != nullptr; p = p->Parent()) s *= p->GetTransform().localScale_;
    return s;
}

void Transform::SetPosition(const glm::vec3& worldPosition) {
    Node* p = owner_.Parent();
    // With an unrotated, unscaled parent at (10,0,0), world (12,0,0) is stored as (2,0,0).
    localPosition_ =
        p ? glm::vec3(p->GetTransform().WorldToLocal() * glm::vec4(worldPosition, 1.0f)) : worldPosition;
}

void Transform::SetRotation(const glm::quat& worldRotation) {
    Node* p = owner_.Parent();
    // World rotation is parent * local, hence local is inverse(parent) * world.
    localRotation_ =
        glm::normalize(p ? glm::inverse(p->GetTransform().Rotation()) * worldRotation : worldRotation);
}

void Transform::SetPositionAndRotation(const glm::vec3& worldPosition, const glm::quat& worldRotation) {
    SetPosition(worldPosition);
    SetRotation(worldRotation);
}

glm::vec3 Transform::Forward() const {
    return glm::normalize(Rotation() * glm::vec3(0, 0, 1));
}
glm::vec3 Transform::Right() const {
    return glm::normalize(Rotation() * glm::vec3(1, 0, 0));
}
glm::vec3 Transform::Up() const {
    return glm::normalize(Rotation() * glm::vec3(0, 1, 0));
}

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
    return glm::vec3(LocalToWorld() * glm::vec4(local, 1.0f));
}
glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
    return glm::vec3(WorldToLocal() * glm::vec4(world, 1.0f));
}
glm::vec3 Transform::TransformDirection(const glm::vec3& local) const {
    // Position and scale play no part here, unlike in TransformPoint, so the length is kept.
    return Rotation() * local;
}
glm::vec3 Transform::InverseTransformDirection(const glm::vec3& world) const {
    return glm::inverse(Rotation()) * world;
}

void Transform::LookAt(const glm::vec3& worldTarget, const glm::vec3& worldUp) {
    glm::vec3 dir = worldTarget - Position();
    // A target at the node's own position gives no direction, so the rotation stays as it is.
    if (glm::length(dir) < 1e-6f) return;
    dir = glm::normalize(dir);
    glm::vec3 up = worldUp;
    // Within about 0.8 degrees of the up axis, either way, the sideways axis degenerates; +Z
    // replaces the default +Y when looking straight up or down.
    if (std::abs(glm::dot(dir, glm::normalize(up))) > 0.9999f) up = glm::vec3(0, 0, 1);
    // glm's quatLookAt looks down -Z; we want +Z forward.
    SetRotation(glm::quatLookAtLH(dir, up));
}

}  // namespace engine

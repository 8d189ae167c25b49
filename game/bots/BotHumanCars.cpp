/*
 * Keeps one kinematic box per seat that has been heard from. See stores the latest report and
 * makes the body if there is none, while Step turns that report into a pose for the physics body
 * or drops the entry. Bodies are held through handles and checked before use, so a node destroyed
 * elsewhere is not touched here.
 */
#include "game/bots/BotHumanCars.h"

#include <algorithm>

#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Node.h"
#include "engine/scene/Transform.h"
#include "game/gameplay/PhysicsLayer.h"

namespace game::bots {

namespace {

// Roughly the catalogue's cars: width, height, length (metres), standing on the ground.
constexpr glm::vec3 kCarSize{1.9f, 1.3f, 4.3f};

engine::Node* MakeBody(int seat, engine::Node* parent) {
    engine::Node* node = engine::Node::Create("Human car " + std::to_string(seat), parent).get();
    node->SetLayer(PhysicsLayer::Vehicles());
    auto* body = node->AddComponent<engine::RigidBody>();
    body->SetType(engine::BodyType::Kinematic);
    auto* box = node->AddComponent<engine::BoxCollider>();
    box->size = kCarSize;
    // Raised by half the height (0.65 m), the box spans 0 to 1.3 m above the node's origin, which
    // is the reported position.
    box->SetCenter(glm::vec3(0.0f, kCarSize.y * 0.5f, 0.0f));
    return node;
}

}  // namespace

BotHumanCars::BotHumanCars(engine::Node* parent) : parent_(engine::HandleOf(parent)) {}

BotHumanCars::~BotHumanCars() {
    Clear();
}

void BotHumanCars::See(int seat, const glm::vec3& position, const glm::quat& rotation,
                       const glm::vec3& velocity, double now) {
    Human& human = humans_[seat];
    // Also true when an earlier body has gone. Without a parent the entry is kept bodiless, and
    // the next Step erases it.
    if (!human.body && parent_) {
        engine::Node* node = MakeBody(seat, parent_.Get());
        node->GetTransform().SetPositionAndRotation(position, rotation);
        human.body = engine::HandleOf(node);
    }
    human.position = position;
    human.rotation = rotation;
    human.velocity = velocity;
    human.seenAt = now;
}

void BotHumanCars::Forget(int seat) {
    auto it = humans_.find(seat);
    if (it == humans_.end()) return;
    if (engine::Node* node = it->second.body.Get()) engine::Destroy(node);
    humans_.erase(it);
}

void BotHumanCars::Clear() {
    for (auto& [seat, human] : humans_)
        if (engine::Node* node = human.body.Get()) engine::Destroy(node);
    humans_.clear();
}

void BotHumanCars::Step(double now) {
    for (auto it = humans_.begin(); it != humans_.end();) {
        Human& human = it->second;
        engine::Node* node = human.body.Get();
        if (node == nullptr || now - human.seenAt > kGoneAfter) {
            if (node != nullptr) engine::Destroy(node);
            // erase returns the next entry, so this path must skip the increment below.
            it = humans_.erase(it);
            continue;
        }
        // Seen at 10.0 and stepped at 10.2, a car doing 20 m/s is placed 4 m ahead; from 10.5 on
        // it stays 10 m ahead. The lower bound stops a `now` before the report from moving it
        // backwards.
        const float ahead = static_cast<float>(std::clamp(now - human.seenAt, 0.0, kMaxCarryOn));
        if (auto* body = node->GetComponent<engine::RigidBody>()) {
            body->MovePosition(human.position + human.velocity * ahead);
            body->MoveRotation(human.rotation);
        }
        ++it;
    }
}

// These are the positions as last reported, without the carry-on that Step applies to the bodies.
std::vector<BotHumanCars::Pose> BotHumanCars::Poses() const {
    std::vector<Pose> poses;
    for (const auto& [seat, human] : humans_) poses.push_back({human.position, human.velocity});
    return poses;
}

}  // namespace game::bots

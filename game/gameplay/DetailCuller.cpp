#include "game/gameplay/DetailCuller.h"

#include <glm/glm.hpp>

#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/scene/Transform.h"
#include "game/settings/QualityLevel.h"

namespace game {

DORVEK_COMPONENT(DetailCuller);
DORVEK_COMPONENT(RoadDecoratives);
DORVEK_COMPONENT(Skybox);

void DetailCuller::ReadFields(const engine::Json& f, engine::TemplateLinker&) {
    distance = f.value("distance", distance);
}

void DetailCuller::OnStart() {
    StartRoutine(Loop());
}

engine::Task<> DetailCuller::Loop() {
    while (true) {
        if (engine::Camera* cam = engine::Camera::Main()) CullFrom(cam->GetTransform().Position());
        co_await engine::WaitRealtime(Interval);
    }
}

void DetailCuller::CullFrom(const glm::vec3& eye) {
    // The quality level scales how far decoration still draws.
    const float reach = distance * QualityLevel::DetailDistance();
    // Disabled renderers are not found by an active-only search, so walk every one below.
    GetNode().GetComponentsInChildren(renderers_, true);  // the kept list: no allocation once sized
    for (engine::MeshRenderer* r : renderers_) {
        const engine::Bounds b = r->WorldBounds();
        const glm::vec3 nearest = glm::clamp(eye, b.min, b.max);
        r->SetEnabled(glm::distance(nearest, eye) <= reach);
    }
}

}  // namespace game

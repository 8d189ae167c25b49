/*
 * Holds the session's playground slot until the real playground is built. OnCreate takes the slot
 * only if it is empty; Load and CreateOtherCar both go through Build, which returns the running
 * Playground or instantiates the scene first, and then forward the call to it.
 */
#include "game/gameplay/PlaygroundLoader.h"

#include "engine/assets/Template.h"
#include "engine/core/Log.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "game/gameplay/Playground.h"
#include "game/session/PlaySession.h"

namespace game {

DORVEK_COMPONENT(PlaygroundLoader);

void PlaygroundLoader::ReadFields(const engine::Json& f, engine::TemplateLinker&) {
    scene = f.value("scene", scene);
}

void PlaygroundLoader::OnCreate() {
    if (PlaySession* session = PlaySession::Active())
        if (session->Playground() == nullptr) session->SetPlayground(this);
}

void PlaygroundLoader::OnDestroy() {
    // By now the slot may belong to the built playground, so it is cleared only while it still
    // points here.
    if (PlaySession* session = PlaySession::Active())
        if (session->Playground() == this) session->SetPlayground(nullptr);
}

IPlayground* PlaygroundLoader::Build() {
    if (Playground* existing = Playground::instance()) return existing;
    // Under the loader's node, so the playground lives as long as the scene that asked for it.
    auto root = engine::Instantiate(scene, &GetNode());
    // Both are checked because a scene can instantiate without a Playground registering itself.
    if (!root || Playground::instance() == nullptr) {
        engine::Log::Error("[Playground] the playground scene \"" + scene + "\" could not be built");
        return nullptr;
    }
    return Playground::instance();
}

void PlaygroundLoader::Load() {
    if (IPlayground* playground = Build()) playground->Load();
}

void PlaygroundLoader::CreateOtherCar(Player& player) {
    if (IPlayground* playground = Build()) playground->CreateOtherCar(player);
}

}  // namespace game

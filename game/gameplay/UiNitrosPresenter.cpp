/*
 * Feeds two small read-outs: an image filled each frame from the local car's nitro, and a version
 * and user name caption that a routine rewrites every second of real time.
 */
#include "game/gameplay/UiNitrosPresenter.h"

#include "engine/assets/TemplateRefs.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/vehicle/CarController.h"
#include "framework/Core.h"
#include "game/account/Account.h"
#include "game/gameplay/Playground.h"

namespace game {

DORVEK_COMPONENT(UiNitrosPresenter);
DORVEK_COMPONENT(UiInfo);

void UiNitrosPresenter::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    LinkRef(f, linker, "image", image);
}

void UiNitrosPresenter::OnUpdate() {
    engine::CarController* car = Playground::LocalCar();
    // With no local car the gauge keeps its last fill.
    if (car == nullptr) return;
    if (auto* i = image.Get()) i->SetFillAmount(car->Nitros());
}

void UiInfo::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    LinkRef(f, linker, "label", label);
}

std::string UiInfo::Caption() {
    return "v:" + Dorvek::Core::Version() + " u:" + Account::Username();
}

void UiInfo::OnStart() {
    StartRoutine(Loop());
}

engine::Task<> UiInfo::Loop() {
    while (true) {
        // The caption is built afresh each time, so a changed user name appears within about a
        // second.
        if (auto* t = label.Get()) t->SetText(Caption());
        co_await engine::WaitRealtime(1.0);
    }
}

}  // namespace game

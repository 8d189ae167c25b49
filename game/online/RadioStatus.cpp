/*
 * Shows the link's state on two scene objects. ReadFields looks them up when the template is
 * linked, and OnStart begins a routine that polls the link once a second through Refresh. Either
 * handle may be empty, and Refresh then leaves that part out.
 */
#include "game/online/RadioStatus.h"

#include "engine/assets/Template.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/Text.h"
#include "framework/network/Radio.h"

namespace game {

DORVEK_COMPONENT(RadioStatus);

glm::vec4 RadioStatus::PingColor(long long pingMs) {
    if (pingMs > 150) return {1.0f, 0.0f, 0.0f, 1.0f};
    if (pingMs <= 70) return {0.0f, 1.0f, 0.0f, 1.0f};
    return {1.0f, 0.92156863f, 0.015686275f, 1.0f};
}

void RadioStatus::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    const std::string status = f.value("networkStatus", std::string()),
                      ping = f.value("networkPing", std::string());
    // The two paths are copied into the deferred call because this function's locals are gone when
    // it runs.
    linker.Defer([=, this, &linker] {
        networkStatus_ = linker.NodeAt(status);
        networkPing_ = linker.ComponentAt<engine::Text>(ping);
    });
}

void RadioStatus::OnStart() {
    StartRoutine(Run());
}

void RadioStatus::Refresh() {
    const bool connected = Dorvek::Network::Radio::IsConnected();
    if (engine::Node* status = networkStatus_.Get()) {
        const auto& children = status->Children();
        for (std::size_t i = 0; i < children.size(); ++i) children[i]->SetActive(i == (connected ? 0u : 1u));
    }
    if (engine::Text* ping = networkPing_.Get()) {
        if (connected) {
            const long long ms = Dorvek::Network::Radio::Ping();
            ping->SetText("Ping " + std::to_string(ms));
            ping->SetColor(PingColor(ms));
        }
        ping->GetNode().SetActive(connected);
    }
}

engine::Task<> RadioStatus::Run() {
    for (;;) {
        // The wait comes first, so for the first second the routine leaves both objects as the
        // scene set them.
        co_await engine::WaitRealtime(1.0);
        Refresh();
    }
}

}  // namespace game

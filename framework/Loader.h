#pragma once
// Loader: ordered, awaited start-up actions behind the loading popup. Subsystems register actions from
// their load hooks; once the "Loader" object starts (the first frame after the first scene), the
// actions run one after another sorted by order, each awaited; then OnLoadCompleted is raised once and
// the caption is cleared. An action that throws is logged and the next one runs; one that never
// completes holds start-up (a required update does so on purpose).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Task.h"
#include "engine/scene/Component.h"

namespace Dorvek {

class Loader : public engine::Component {
  public:
    struct OrderedAction {
        std::int32_t order = 0;
        std::function<engine::Task<>()> action;
    };

    static void AddAction(std::int32_t order, std::function<engine::Task<>()> action);
    // The text the loading screen shows; null (nothing) until the first action sets it.
    static const std::optional<std::string>& Caption();
    static void SetCaption(std::optional<std::string> caption);
    static engine::Event<>& OnLoadCompleted();
    static const std::vector<OrderedAction>& Actions();
    // True once the actions have run and OnLoadCompleted was raised.
    static bool Completed();

    // Creates the persistent "Loader" object (load phase 4).
    static void CreateLoaderObject();
    static void ResetForTests();

    void OnCreate() override;
    void OnStart() override;

  private:
    engine::Task<> RunActions();
};

}  // namespace Dorvek

#pragma once
// PopupQueue: callbacks (normally ones that open popups) deferred until no popup is open, run one at a
// time; a command's delay counts only game time of frames in which the queue is unblocked.

#include <functional>
#include <vector>

#include "engine/scene/Component.h"

namespace Dorvek {

class PopupQueue {
  public:
    struct Command {
        float delay = 0.0f;
        std::function<void()> func;
    };

    // Runs the queue from the persistent "PopupQueue" object (made on first use).
    class QueueRunner : public engine::Component {
      public:
        void OnUpdate() override;
        float delayCounter = 0.0f;
    };

    static void Add(float delay, std::function<void()> callback);
    static const std::vector<Command>& Commands();
    static void ResetForTests();
};

}  // namespace Dorvek

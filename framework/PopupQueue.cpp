/*
 * Keeps callbacks in a first-in, first-out list that a component on a persistent node works
 * through. Add creates the node when needed, and each OnUpdate runs at most the front command, and
 * only while GameManager reports no popup.
 */
#include "framework/PopupQueue.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/Node.h"
#include "framework/GameManager.h"

namespace Dorvek {
namespace {
struct QueueState {
    std::vector<PopupQueue::Command> commands;
    engine::Handle<engine::Node> runner;
    QueueState() { commands.reserve(20); }
};
QueueState& S() {
    static QueueState s;
    return s;
}

void EnsureRunner() {
    if (S().runner) return;
    auto node = engine::Node::Create("PopupQueue");
    node->AddComponent<PopupQueue::QueueRunner>();
    engine::DontDestroyOnLoad(node.get());
    S().runner = node;
}
}  // namespace

void PopupQueue::Add(float delay, std::function<void()> callback) {
    EnsureRunner();
    S().commands.push_back({delay, std::move(callback)});
}

const std::vector<PopupQueue::Command>& PopupQueue::Commands() {
    return S().commands;
}

void PopupQueue::ResetForTests() {
    S().commands.clear();
    S().runner.Reset();
}

void PopupQueue::QueueRunner::OnUpdate() {
    auto& commands = S().commands;
    if (GameManager::CurrentPopup() != nullptr || commands.empty()) return;
    // Time adds up over unblocked frames and restarts for the next command. With a delay of 0.5
    // and frames of 0.2 s the counter reads 0.2, 0.4, 0.6, so the call runs in the third frame.
    // Delays up to 0.001 skip the counting.
    if (commands.front().delay > 0.001f) {
        delayCounter += engine::Time::DeltaTime();
        if (delayCounter < commands.front().delay) return;
        delayCounter = 0.0f;
    }
    // Taken out of the list before the call, because the callback may call Add, which can
    // reallocate the vector; it also means a callback that throws is not run again.
    std::function<void()> func = std::move(commands.front().func);
    commands.erase(commands.begin());
    if (!func) return;
    try {
        func();
    } catch (...) {
        engine::Log::CurrentException("[PopupQueue] queued call failed");
    }
}

}  // namespace Dorvek

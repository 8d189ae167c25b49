#include "app/QuitSignals.h"

#include <signal.h>

#include <atomic>

#include "engine/core/Device.h"

namespace app {
namespace {

std::atomic<int> received{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnQuitSignal(int sig) {
    int none = 0;
    if (!received.compare_exchange_strong(none, sig)) {
        ::signal(sig, SIG_DFL);
        ::raise(sig);
        return;
    }
    engine::Device::Quit();
}

}  // namespace

int QuitSignal() {
    return received.load();
}

void InstallQuitSignals() {
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls restart: the frame loop, not a failed read, notices the request.
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT}) ::sigaction(sig, &action, nullptr);
}

}  // namespace app

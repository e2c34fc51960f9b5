#pragma once
// FakeLifecycle: a store lifecycle that records what the shell asks of it and answers at once
// that every device is done.
#include <functional>
#include <string>
#include <vector>

#include "app/shell/StoreLifecycle.h"

namespace cobaltine::testing {

struct FakeLifecycle final : StoreLifecycle {
    void start() override { calls.push_back("start"); }
    void recheckPermissions() override { calls.push_back("recheck"); }
    void hurry() override { calls.push_back("hurry"); }
    bool quit(double seconds) override {
        calls.push_back("quit " + std::to_string(seconds).substr(0, 3));
        if (whileQuitting) whileQuitting();
        return true;
    }
    bool leaveTemporaryModes(double seconds) override {
        calls.push_back("leave " + std::to_string(seconds).substr(0, 3));
        return true;
    }
    std::vector<std::string> calls;
    // Runs within the quit call, where the real one runs the event loop.
    std::function<void()> whileQuitting;
};

}  // namespace cobaltine::testing

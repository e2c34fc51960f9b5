#pragma once
// FakePointerTap: a pointer tap without the system. The test sends button events as a held node
// would give them; each is judged as the reader judges it (PressGate), a down to perform reaches
// the remapper at once, and the answer says whether the event reached the system. Strokes are
// recorded with the fake clock's time; access is what the test says.
#include <chrono>
#include <memory>
#include <set>
#include <vector>

#include "device_hid/PointerTap.h"
#include "device_hid/PressGate.h"
#include "tests/support/FakeClock.h"

namespace cobaltine::testing {

struct FakePointerTap final : PointerTap {
    struct Pressed {
        Stroke stroke;
        std::chrono::milliseconds at;  // since the fake clock's start
        friend bool operator==(const Pressed&, const Pressed&) = default;
    };

    explicit FakePointerTap(std::shared_ptr<FakeClock> clock) : clock(std::move(clock)) {}

    bool hasAccess() override { return access; }
    bool hasVirtualInput() override { return virtualInput; }
    bool start(std::set<int> buttons, std::set<std::uint16_t> keys, OnDown down) override {
        ++starts;
        if (!access) return false;
        isStarted = true;
        assigned = std::move(buttons);
        keyboard = std::move(keys);
        onDown = std::move(down);
        return true;
    }
    void setAssigned(std::set<int> buttons) override { assigned = std::move(buttons); }
    void stop() override {
        isStarted = false;
        assigned.clear();
        onDown = nullptr;
    }
    void press(const Stroke& stroke) override {
        if (isStarted)
            pressed.push_back({stroke, std::chrono::duration_cast<std::chrono::milliseconds>(
                                           clock->now() - origin)});
    }

    // One button event of a held node (1 down, 0 up, 2 repeat); true when it reached the system.
    bool event(int button, int value) {
        if (!isStarted) return true;
        switch (gate.judge(button, value, assigned)) {
            case PressGate::Verdict::pass:
                return true;
            case PressGate::Verdict::perform:
                onDown(button);
                return false;
            case PressGate::Verdict::swallow:
                return false;
        }
        return true;
    }
    // A whole click: whether the down and the up reached the system.
    std::pair<bool, bool> click(int button) {
        const bool down = event(button, 1);
        return {down, event(button, 0)};
    }

    std::shared_ptr<FakeClock> clock;
    MonotonicClock::TimePoint origin = clock->now();
    bool access = true;
    bool virtualInput = true;  // the uinput node exists
    bool isStarted = false;
    int starts = 0;
    std::set<int> assigned;
    std::set<std::uint16_t> keyboard;
    OnDown onDown;
    PressGate gate;
    std::vector<Pressed> pressed;
};

}  // namespace cobaltine::testing

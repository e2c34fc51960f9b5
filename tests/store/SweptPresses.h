#pragma once
// The presses a probe sweep's run (ProbeSweep.h) makes on the device's own buttons while a
// request is held, each in turn, and what each one and its held request did to the device.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/store/RequestGate.h"
#include "tests/store/SweptMemory.h"

namespace cobaltine::testing {

struct SweptPresses {
    // For each press in turn: whether it was taken so, what the device held just before, the
    // entries the press changed, and whether the held request wrote over a part of them.
    std::vector<bool> pressesTaken;
    std::vector<SweptMemory> beforePresses;
    std::vector<SweptMemory> afterPresses;
    std::vector<std::set<std::string>> movedBy;
    std::vector<bool> pressesOverwritten;
    // For each press in turn: whether its held request, a write on its way, wrote back at once
    // everything the press moved (it then counts as not taken).
    std::vector<bool> pressesOvertaken;
    // For each press in turn: the device just after its held request went through.
    std::vector<SweptMemory> afterHeld;

    // Presses with `button` (none: only what the held request does is watched) while `gate`
    // holds a request of the device whose memory `memory` reads, and watches that request once
    // it goes through.
    void press(const std::function<SweptMemory()>& memory, const std::function<void()>* button,
               RequestGate& gate) {
        const SweptMemory before = memory();
        if (button) (*button)();
        const SweptMemory pressed = memory();
        beforePresses.push_back(before);
        afterPresses.push_back(pressed);
        pressesTaken.push_back(pressed != before);
        movedBy.push_back(sweptDiffering(before, pressed));
        auto isSeen = seen_.emplace_back(std::make_shared<Seen>());
        // Whether the held request, on its way before the press, wrote the device back to what
        // it held before the press: a block write of the bytes the press changes, as read
        // before it. The device took the press first and the write after it, which no read can
        // tell from a press that never came: the press left nothing.
        gate.setAfterHeld([memory, before, pressed, isSeen] {
            const SweptMemory now = memory();
            isSeen->after = now;
            if (pressed == before) return;
            if (now == before) isSeen->isOvertaken = true;
            for (const auto& [name, bytes] : pressed) {
                const auto was = before.find(name);
                const auto is = now.find(name);
                if ((was == before.end() || was->second != bytes) &&
                    (is == now.end() || is->second != bytes))
                    isSeen->isOverwritten = true;
            }
        });
    }

    // Once every held request went through: a press its held request wrote back at once was not
    // taken; one whose held request wrote over a part of what it moved was overwritten.
    void settle() {
        for (std::size_t at = 0; at < seen_.size(); ++at) {
            if (seen_[at]->isOvertaken) pressesTaken[at] = false;
            pressesOvertaken.push_back(seen_[at]->isOvertaken);
            pressesOverwritten.push_back(seen_[at]->isOverwritten && !seen_[at]->isOvertaken);
            afterHeld.push_back(seen_[at]->after);
        }
    }

  private:
    struct Seen {
        std::atomic<bool> isOvertaken = false;
        std::atomic<bool> isOverwritten = false;
        SweptMemory after;
    };
    std::vector<std::shared_ptr<Seen>> seen_;
};

}  // namespace cobaltine::testing

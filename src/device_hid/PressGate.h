#pragma once
// PressGate: decides, event by event, what a held pointer node does with one button's events
// while the software remapper runs. The down decides for its whole press: an assigned button's
// down is swallowed and performed, and its up is swallowed too, even when the button lost its
// action meanwhile; a button that went down unassigned (or before the node was held) keeps
// passing until it is up, even when it gains an action meanwhile, so no other program is left
// with a button held down. One gate per node; used on one thread.
#include <set>

namespace cobaltine {

class PressGate {
  public:
    enum class Verdict {
        pass,     // the event goes on to the system
        swallow,  // the event is dropped
        perform,  // the event is dropped and the button's action runs
    };

    // `value` as evdev gives it: 1 down, 0 up, 2 repeat. `assigned`: the buttons with an action.
    [[nodiscard]] Verdict judge(int button, int value, const std::set<int>& assigned);

    // Whether a press the gate swallowed is still down.
    [[nodiscard]] bool holdsSwallowed() const { return !swallowed_.empty(); }

  private:
    std::set<int> swallowed_;  // buttons whose current press is swallowed
};

}  // namespace cobaltine

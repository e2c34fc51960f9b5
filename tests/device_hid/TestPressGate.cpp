// The per-press rule of the pointer tap: the down decides what happens to its whole press.
#include <gtest/gtest.h>

#include "device_hid/PressGate.h"

using namespace cobaltine;
using Verdict = PressGate::Verdict;

// Each case feeds one gate a series of events. If the verdict were worked out afresh at the
// release, a change of assignment during a press could let through an up whose down was swallowed,
// or swallow the up of a down that passed.
TEST(PressGate, TheDownDecidesForItsWholePress) {
    struct Step {
        int button;
        // 1 is a down, 2 a repeat while held and 0 an up.
        int value;
        // The buttons that have an action at the moment of this event; it may differ between steps
        // of one press.
        std::set<int> assigned;
        Verdict verdict;
    };
    struct Case {
        std::string name;
        std::vector<Step> steps;
    };
    const std::set<int> none;
    const std::set<int> three{3};
    // These buttons are listed as assigned on purpose, to show that the range check wins over the
    // assignment.
    const std::set<int> outside{0, 1, 8};
    for (const Case& c : std::vector<Case>{
             {"unassigned passes",
              {{3, 1, none, Verdict::pass},
               {3, 2, none, Verdict::pass},
               {3, 0, none, Verdict::pass}}},
             {"assigned is performed once and swallowed",
              {{3, 1, three, Verdict::perform},
               {3, 2, three, Verdict::swallow},
               {3, 0, three, Verdict::swallow}}},
             {"buttons outside 2...7 always pass",
              {{0, 1, outside, Verdict::pass},
               {1, 1, outside, Verdict::pass},
               {8, 1, outside, Verdict::pass},
               {8, 0, outside, Verdict::pass}}},
             {"gaining an action while held",
              {{3, 1, none, Verdict::pass},
               {3, 0, three, Verdict::pass},
               {3, 1, three, Verdict::perform}}},
             {"losing its action while held",
              {{3, 1, three, Verdict::perform},
               {3, 0, none, Verdict::swallow},
               {3, 1, none, Verdict::pass}}},
             {"an up whose down came before the node was held", {{3, 0, three, Verdict::pass}}},
             {"buttons apart",
              {{3, 1, three, Verdict::perform},
               {2, 1, three, Verdict::pass},
               {2, 0, three, Verdict::pass},
               {3, 0, three, Verdict::swallow}}},
         }) {
        SCOPED_TRACE(c.name);
        // One gate serves all steps of a case, since it has to remember which presses it took.
        PressGate gate;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            EXPECT_EQ(gate.judge(step.button, step.value, step.assigned), step.verdict) << i;
        }
    }
}

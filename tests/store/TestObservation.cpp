/*
 * Checks how observed fields notify the passes that read them. track() runs its first function,
 * notes the fields read through get() meanwhile, and calls the second function when one of them is
 * changed. That call ends the wait, so a pass that wants later changes must track again, and the
 * returned Tracking must be kept alive for the call to come at all.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/Observation.h"

using namespace cobaltine;

namespace {

// A small model object with the three kinds of field.
struct Model {
    // Stays first: members are initialized in declaration order and the fields below are
    // constructed with it. Destruction runs in reverse, so it also outlives them.
    ObservationRegistrar registrar;
    Observed<std::optional<std::string>> selection{registrar, std::nullopt};
    Observed<std::vector<int>> links{registrar, {}, Assignment::alwaysNotifies};
    Observed<std::map<std::string, int>> answered{registrar, {}};
    Observed<int> generation{registrar, 0};
};

}  // namespace

TEST(Observation, APassIsCalledOnceForTheFieldsItRead) {
    struct Case {
        const char* name;
        void (*act)(Model&);
        int calls;
    };
    const Case cases[] = {
        {"a differing assignment", [](Model& m) { m.selection.set("hid.1"); }, 1},
        {"two changes",
         [](Model& m) {
             // The first set uses up the tracking, so the second finds nothing waiting and the
             // count stays at 1.
             m.selection.set("a"), m.answered.set({{"b", 1}});
         },
         1},
        {"an equal assignment", [](Model& m) { m.selection.set(std::nullopt); }, 0},
        {"an equal assignment of an always-notifying field", [](Model& m) { m.links.set({}); }, 1},
        {"an in-place change that changes nothing",
         [](Model& m) { m.answered.change([](auto&) {}); }, 1},
        {"a field the pass did not read", [](Model& m) { m.generation.set(3); }, 0},
    };
    for (const Case& c : cases) {
        Model model;
        int calls = 0;
        const Tracking tracking = track(
            [&] {
                (void)model.selection.get();
                (void)model.links.get();
                (void)model.answered.get();
            },
            [&] { ++calls; });
        c.act(model);
        EXPECT_EQ(calls, c.calls) << c.name;
        // A tracking waits exactly as long as it has not been called.
        EXPECT_EQ(tracking.isWaiting(), c.calls == 0) << c.name;
    }
}

TEST(Observation, TheValueIsStoredBeforeThePassIsCalled) {
    Model model;
    std::optional<std::string> seen;
    const Tracking tracking =
        track([&] { (void)model.selection.get(); }, [&] { seen = model.selection.get(); });
    // Were the call made before the store, the callback would read the old nullopt.
    model.selection.set("hid.2");
    EXPECT_EQ(seen, "hid.2");
}

TEST(Observation, ReadsOutsideAPassRegisterNothing) {
    Model model;
    int calls = 0;
    (void)model.generation.get();
    const Tracking tracking = track([&] { (void)model.selection.get(); }, [&] { ++calls; });
    // 0 to 1 is a real change, so a registration left by the earlier read would show up in the
    // count.
    model.generation.set(1);
    EXPECT_EQ(calls, 0);
}

TEST(Observation, ADroppedTrackingIsNeverCalled) {
    Model model;
    int calls = 0;
    {
        const Tracking tracking = track([&] { (void)model.generation.get(); }, [&] { ++calls; });
    }
    model.generation.set(1);
    EXPECT_EQ(calls, 0);
}

TEST(Observation, ANestedPassAlsoRegistersWithTheOuterOne) {
    Model model;
    std::vector<std::string> calls;
    // Declared outside the outer pass, since a local Tracking would be dropped when that lambda
    // returns.
    Tracking inner;
    const Tracking outer = track(
        [&] {
            (void)model.selection.get();
            inner = track([&] { (void)model.generation.get(); }, [&] { calls.push_back("inner"); });
        },
        [&] { calls.push_back("outer"); });
    // Only the inner pass reads this field, yet the outer one is called too, and first.
    model.generation.set(4);
    EXPECT_EQ(calls, (std::vector<std::string>{"outer", "inner"}));
}

TEST(Observation, APassThatTracksAgainFromItsCallSeesTheNextChange) {
    Model model;
    int calls = 0;
    Tracking tracking;
    std::function<void()> render = [&] {
        // On later rounds this replaces the Tracking whose callback is still running.
        tracking = track([&] { (void)model.generation.get(); },
                         [&] {
                             ++calls;
                             render();
                         });
    };
    render();
    model.generation.set(1);
    model.generation.set(2);
    // Equal to the stored 2, so only 0 to 1 and 1 to 2 count.
    model.generation.set(2);
    EXPECT_EQ(calls, 2);
}

TEST(Observation, ARegistrarMayGoBeforeItsPasses) {
    int calls = 0;
    Tracking tracking;
    {
        Model model;
        tracking = track([&] { (void)model.generation.get(); }, [&] { ++calls; });
    }
    // Destroying the model is not a change: the pass stays uncalled, and cancel() must work
    // without the registrar.
    EXPECT_TRUE(tracking.isWaiting());
    tracking.cancel();
    EXPECT_EQ(calls, 0);
}

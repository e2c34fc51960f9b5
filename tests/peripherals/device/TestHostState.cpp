/*
 * Checks what a HostState says would follow from an action on a host, and how HostID prints,
 * compares and hashes. A table pairs states and targets with the expected consequence, where an
 * empty optional means the action is not available and Consequence::none means it is available
 * without a side effect to report. The HostID tests cover the ways its text could reach output,
 * then equality and hashing, which do depend on that text.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sstream>
#include <unordered_set>

#include "peripherals/contract/HostOrder.h"
#include "peripherals/device/HostState.h"

using namespace cobaltine;
using A = HostAction;
using Consequence = HostConsequence;

namespace {

const HostID me("AA11BB22CC33");
const HostID a("DD44EE55FF66");
const HostID b("001122334455");

Host host(const HostID& id, bool isThis, bool isConnected) {
    return Host{id, std::nullopt, std::nullopt, isThis, isConnected};
}

const std::set<HostAction> allActions{A::switchTo, A::connect, A::disconnect, A::remove};

}  // namespace

TEST(HostState, ConsequencesOfEachAction) {
    struct Case {
        HostState state;
        HostAction action;
        HostID target;
        std::optional<HostConsequence> expected;
        const char* why;
    };
    // Disconnect is left out of the actions here, so it is refused for a host that is in the list.
    const HostState twoHosts{
        {host(me, true, true), host(a, false, false)}, 3, {A::switchTo, A::connect, A::remove}};
    // With host a connected besides this computer, connecting b is refused although b is idle and
    // the action is offered.
    const HostState aConnected{{host(me, true, true), host(a, false, true), host(b, false, false)},
                               std::nullopt,
                               allActions};
    // These two states break the rule that exactly one host is this computer. Even remove, which
    // is offered, must then give no consequence.
    const HostState noThis{{host(me, false, true), host(a, false, false)}, 2, allActions};
    const HostState twoThis{{host(me, true, true), host(a, true, false)}, 2, allActions};
    // Host a appears twice, connected first and idle second. Disconnect succeeds because the
    // connected entry is found first; with the idle one deciding, the result would be empty.
    const HostState duplicate{
        {host(me, true, true), host(a, false, true), host(a, false, false)}, 3, allActions};

    for (const auto& [state, action, target, expected, why] : {
             Case{twoHosts, A::switchTo, a, Consequence::leavesThisComputer, "switch away"},
             Case{twoHosts, A::connect, a, Consequence::none, "connect a free host"},
             Case{twoHosts, A::remove, a, Consequence::forgetsHost, "forget a host"},
             Case{twoHosts, A::disconnect, a, std::nullopt, "disconnect not offered"},
             Case{twoHosts, A::switchTo, me, std::nullopt, "switch to this computer"},
             Case{twoHosts, A::remove, me, std::nullopt, "remove this computer"},
             Case{twoHosts, A::connect, me, std::nullopt, "connect this computer"},
             Case{twoHosts, A::connect, b, std::nullopt, "unknown host"},
             Case{aConnected, A::connect, b, std::nullopt, "another host is connected"},
             Case{aConnected, A::connect, a, std::nullopt, "already connected"},
             Case{aConnected, A::disconnect, a, Consequence::none, "disconnect a connected host"},
             Case{aConnected, A::disconnect, b, std::nullopt, "disconnect an idle host"},
             Case{aConnected, A::disconnect, me, std::nullopt, "disconnect this computer"},
             Case{noThis, A::remove, a, std::nullopt, "no host is this computer"},
             Case{noThis, A::switchTo, a, std::nullopt, "no host is this computer"},
             Case{twoThis, A::remove, me, std::nullopt, "two hosts are this computer"},
             Case{HostState{}, A::remove, a, std::nullopt, "no hosts"},
             // The first host with the id decides.
             Case{duplicate, A::disconnect, a, Consequence::none, "first match"},
         })
        EXPECT_EQ(state.consequence(action, target), expected) << why;

    EXPECT_TRUE(HostState{}.isEmpty());
    EXPECT_FALSE(twoHosts.isEmpty());
}

TEST(HostID, NeverShowsItsText) {
    const HostID id("AA11BB22CC33");
    EXPECT_EQ(fmt::format("{}", id), "host");
    // The width of 20 must be accepted but has no effect: the output is the bare word, without
    // padding.
    EXPECT_EQ(fmt::format("{:>20}", id), "host");
    EXPECT_EQ(fmt::format("switching to {}", HostOrder{A::switchTo, id}.host), "switching to host");
    EXPECT_EQ(toString(id), "host");
    std::ostringstream out;
    out << id;
    EXPECT_EQ(out.str(), "host");
    // GoogleTest prints values in failure messages, so this path must hide the text too.
    EXPECT_EQ(::testing::PrintToString(id), "host");
}

TEST(HostID, ComparesAndHashesByItsText) {
    EXPECT_EQ(HostID("x"), HostID("x"));
    EXPECT_NE(HostID("x"), HostID("y"));
    // Three entries with one repeat leave two, which needs equal ids to hash alike.
    const std::unordered_set<HostID> ids{HostID("x"), HostID("y"), HostID("x")};
    EXPECT_EQ(ids.size(), 2u);
    EXPECT_EQ((HostOrder{A::remove, HostID("x")}), (HostOrder{A::remove, HostID("x")}));
    EXPECT_NE((HostOrder{A::remove, HostID("x")}), (HostOrder{A::connect, HostID("x")}));
    EXPECT_EQ(fromText<HostAction>("switchTo"), A::switchTo);
    // Ties remove to the last position in the enum's case list.
    EXPECT_EQ(allCases<HostAction>().back(), A::remove);
}

/*
 * Tests the list of paired hosts and the orders that connect, disconnect or remove one. The driver
 * reads a list of addresses, looks each one up for its status and name, and uses that state to
 * decide whether an order may be sent. After sending, it reads the list again until the effect
 * shows or about five seconds have passed. The emulator can delay or suppress the effect, and the
 * bench's clock measures the wait.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BoseBench.h"
#include "bose_device/BoseHeadphones.h"
#include "peripherals/contract/HostOrders.h"

using namespace cobaltine;
using namespace cobaltine::bose;
using namespace cobaltine::testing;

namespace {

// The first address plays the computer running the driver, the second a paired phone. The tests
// also spell them out as hex text and as frame bytes, so a change here has to be made there as
// well.
const Bytes hostsThisAddress{0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
const Bytes hostsPhoneAddress{0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};

// Status 3 marks the host the driver runs on, which is also connected. The phone's status is the
// parameter: 1 is connected, 0 is not, and 2 is a value the driver does not know.
BoseHeadsetEmulator::State hostsState(std::uint8_t phoneStatus = 1) {
    BoseHeadsetEmulator::State state;
    state.hosts = {{hostsThisAddress, 3, "workstation"},
                   {hostsPhoneAddress, phoneStatus, "Ann's phone"}};
    return state;
}

}  // namespace

TEST(BoseHosts, ListsThePairedHosts) {
    BoseBench bench(hostsState());
    auto device = bench.headphones();
    const auto state = bench.run([&] { return device->hostState(); });
    ASSERT_TRUE(state);
    ASSERT_TRUE(*state);
    // The last two fields say whether the entry is this computer and whether it is connected. The
    // id is the six address bytes as twelve hex digits without separators.
    const std::vector<Host> expected{
        {HostID("102030405060"), "workstation", std::nullopt, true, true},
        {HostID("AABBCCDDEEFF"), "Ann's phone", std::nullopt, false, true},
    };
    EXPECT_EQ((*state)->hosts, expected);
    EXPECT_FALSE((*state)->slots);
    EXPECT_EQ((*state)->actions, (std::set<HostAction>{HostAction::connect, HostAction::disconnect,
                                                       HostAction::remove}));
}

TEST(BoseHosts, ReadsOddListsAndStatuses) {
    {
        // No hosts: all three actions offered.
        BoseBench bench;
        auto device = bench.headphones();
        const auto state = bench.run([&] { return device->hostState(); });
        ASSERT_TRUE(state && *state);
        EXPECT_TRUE((*state)->hosts.empty());
        EXPECT_EQ((*state)->actions.size(), 3U);
    }
    {
        // A status the driver does not know: no actions; status 0 is neither this nor connected.
        BoseBench bench(hostsState(2));
        auto device = bench.headphones();
        const auto state = bench.run([&] { return device->hostState(); });
        ASSERT_TRUE(state && *state);
        EXPECT_TRUE((*state)->actions.empty());
    }
    {
        // A list of 8 bytes, and a lookup naming another address: invalidResponse.
        BoseBench bench(hostsState());
        auto device = bench.headphones();
        // A list is one leading byte and six bytes for each address, so 7 or 13 bytes fit and 8 do
        // not.
        bench.headset->setErrorPayload(4, 4, {0, 1, 2, 3, 4, 5, 6, 7});
        bench.headset->setReplyOperation(3);
        EXPECT_EQ(bench.run([&] { return device->hostState(); }),
                  fail(PeripheralError::invalidResponse));
        // Now the list is valid with one address, AA BB CC DD EE FF, but the lookup answers for 10
        // 20 30 40 50 60. A reply that names another host must not be credited to the one asked
        // for.
        bench.headset->setErrorPayload(4, 4, {0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF});
        bench.headset->setErrorPayload(4, 5, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x01, 0, 0});
        EXPECT_EQ(bench.run([&] { return device->hostState(); }),
                  fail(PeripheralError::invalidResponse));
        // A reply of 9 bytes for the asked address: no name.
        bench.headset->setErrorPayload(4, 5, {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x00, 0, 0});
        const auto state = bench.run([&] { return device->hostState(); });
        ASSERT_TRUE(state && *state);
        EXPECT_EQ((*state)->hosts, (std::vector<Host>{{HostID("AABBCCDDEEFF"), std::nullopt,
                                                       std::nullopt, false, false}}));
    }
    {
        // A headset without the host list.
        BoseBench bench(hostsState());
        // Error 4 on the list is a successful read without any host state, and an order then ends
        // in invalidValue because there is no list to find its host in.
        bench.headset->setError(4, 4, 4);
        auto device = bench.headphones();
        const auto state = bench.run([&] { return device->hostState(); });
        ASSERT_TRUE(state);
        EXPECT_FALSE(*state);
        EXPECT_EQ(bench.run([&] {
            return device->performHost({HostAction::remove, HostID("AABBCCDDEEFF")});
        }),
                  fail(PeripheralError::invalidValue));
    }
}

TEST(BoseHosts, OrdersWriteTheirRequestAndWaitForTheEffect) {
    {
        BoseBench bench(hostsState(0));
        // The change shows up 1.2 seconds after the order, so a single read right after sending
        // would still find the phone disconnected.
        bench.headset->setHostOrderEffect(true, Seconds{1.2});
        auto device = bench.headphones();
        EXPECT_TRUE(bench.run([&] {
            return device->performHost({HostAction::connect, HostID("AABBCCDDEEFF")});
        }));
        const auto requests = bench.headset->requests();
        // The connect order has seven payload bytes, a 00 and then the address. The remove order
        // below sends the address alone and so has length 06.
        EXPECT_NE(std::ranges::find(requests, Bytes{0x04, 0x01, 0x05, 0x07, 0x00, 0xAA, 0xBB, 0xCC,
                                                    0xDD, 0xEE, 0xFF}),
                  requests.end());
        EXPECT_EQ(bench.headset->state().hosts[1].status, 1);
    }
    {
        BoseBench bench(hostsState());
        auto device = bench.headphones();
        EXPECT_TRUE(bench.run([&] {
            return device->performHost({HostAction::remove, HostID("AABBCCDDEEFF")});
        }));
        const auto requests = bench.headset->requests();
        // The order, then one list read that no longer lists the phone, and nothing after.
        const auto order = std::ranges::find(
            requests, Bytes{0x04, 0x03, 0x05, 0x06, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF});
        // Asserted, because the distance computed next is meaningless if the order was not found.
        ASSERT_NE(order, requests.end());
        EXPECT_EQ(requests.end() - order, 3);  // order, list, lookup of the remaining host
    }
}

// Three refusals at different stages: an action that is not offered, a host that is not listed,
// and an order the headset itself turns down.
TEST(BoseHosts, RefusedUnknownAndSwitchOrders) {
    BoseBench bench(hostsState());
    auto device = bench.headphones();
    const auto sent = [&] { return bench.headset->requests().size(); };
    EXPECT_EQ(bench.run([&] {
        return device->performHost({HostAction::switchTo, HostID("AABBCCDDEEFF")});
    }),
              fail(PeripheralError::notSupported));
    // The hosts are read before the action is judged, so requests have been sent by now. What
    // matters is that the last one is not an order.
    const auto afterSwitch = bench.headset->requests();
    EXPECT_EQ(afterSwitch.back()[0], 0x04);
    EXPECT_EQ(afterSwitch.back()[1], 0x05);  // the last request was a lookup, no order
    EXPECT_EQ(bench.run([&] {
        // This address is in neither list entry, and the order is refused with invalidValue.
        return device->performHost({HostAction::remove, HostID("010203040506")});
    }),
              fail(PeripheralError::invalidValue));
    bench.headset->setError(4, 1, 4);
    const auto before = sent();
    EXPECT_EQ(bench.run([&] {
        return device->performHost({HostAction::connect, HostID("AABBCCDDEEFF")});
    }),
              fail(PeripheralError::failure));
    // Unlike the refusals before, this one arises in an exchange with the headset, so the number
    // of requests has to grow.
    EXPECT_GT(sent(), before);
}

// The driver's performHost() reports success once the order was accepted, even if the wait ends
// without a change. The perform() function on top of it compares the state afterwards and turns
// the same situation into unverified.
TEST(BoseHosts, AnOrderWithoutEffectSucceedsAfterFiveSecondsAndPerformFindsItUnverified) {
    BoseBench bench(hostsState());
    bench.headset->setHostOrderEffect(false);
    auto device = bench.headphones();
    const auto start = bench.clock().now();
    EXPECT_TRUE(bench.run([&] {
        return device->performHost({HostAction::disconnect, HostID("AABBCCDDEEFF")});
    }));
    EXPECT_GE(bench.clock().now() - start, Seconds{5.0});
    // The upper bound keeps the wait from growing: it has to end soon after the five seconds.
    EXPECT_LT(bench.clock().now() - start, Seconds{6.0});

    const auto before = bench.clock().now();
    EXPECT_EQ(bench.run([&] {
        return perform(*device, HostAction::disconnect, HostID("AABBCCDDEEFF"),
                       HostConsequence::none);
    }),
              fail(PeripheralError::unverified));
    EXPECT_GE(bench.clock().now() - before, Seconds{5.0});

    // No line of the reading log holds an address or a host name after the sessions.
    bench.headset->setError(4, 5, 5);
    (void)bench.run([&] { return device->hostState(); });
    const auto lines = device->readings().lines();
    // Without this check an empty log would pass the loop below without testing anything.
    EXPECT_FALSE(lines.empty());
    for (const auto& line : lines) {
        // The searches use the spaced hex form in which payload bytes are logged, and a part of
        // the phone's name.
        EXPECT_EQ(line.find("AA BB"), std::string::npos) << line;
        EXPECT_EQ(line.find("10 20 30"), std::string::npos) << line;
        EXPECT_EQ(line.find("phone"), std::string::npos) << line;
    }
}

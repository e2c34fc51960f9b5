/*
 * Checks how a Logitech mouse lists its host slots and switches between them, against an emulated
 * receiver. A test builds a slot table with withHosts, opens the mouse on it and compares the
 * answer of hostState or performHost. The emulator also logs requests and holds the current slot,
 * so a test can check what was sent as well as what came back.
 */
#include <gtest/gtest.h>

#include "logitech_device/LogitechFixture.h"

namespace cobaltine::logitech {
namespace {

using Emulator = LogitechEmulator;

class LogitechHosts : public LogitechFixture {
  protected:
    // The mouse sits at device index 1. The current slot counts from 0 and is not checked here, so
    // a test can name one past the end.
    std::shared_ptr<Emulator> withHosts(std::vector<Emulator::HostSlot> hosts, std::uint8_t current,
                                        bool namesReadable = true) {
        Emulator::Model model;
        model.hosts = std::move(hosts);
        model.currentHost = current;
        model.namesReadable = namesReadable;
        return std::make_shared<Emulator>(Emulator::Mode::receiver,
                                          std::map<std::uint8_t, Emulator::Model>{{1, model}});
    }
    static Bytes text(std::string_view name) { return Bytes(name.begin(), name.end()); }
    // The id counts slots from 0 and the slot field from 1: host(1, "laptop", true) has the id
    // "slot 1" and slot 2.
    static Host host(int slot, std::optional<std::string> name, bool isThis) {
        return Host{.id = HostID("slot " + std::to_string(slot)),
                    .name = std::move(name),
                    .slot = slot + 1,
                    .isThis = isThis,
                    .isConnected = isThis};
    }
};

TEST_F(LogitechHosts, ListsSlotsWithTheirNames) {
    const std::vector<Emulator::HostSlot> three{
        {1, text("desk")}, {1, text("laptop")}, {0, {}}};
    struct Case {
        const char* what;
        std::uint8_t current;
        bool namesReadable;
        std::vector<Host> hosts;
    };
    // An empty slot is left out unless it is the current one, and then it has no name. The slot
    // count stays 3 whether or not a slot is listed.
    const std::vector<Case> cases{
        {"the empty slot not listed", 1, true,
         {host(0, "desk", false), host(1, "laptop", true)}},
        {"the current slot listed though empty", 2, true,
         {host(0, "desk", false), host(1, "laptop", false), host(2, std::nullopt, true)}},
        {"names not readable", 0, false,
         {host(0, std::nullopt, true), host(1, std::nullopt, false)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto state = succeeded(open(withHosts(three, c.current, c.namesReadable))->hostState());
        ASSERT_TRUE(state);
        EXPECT_EQ(state->hosts, c.hosts);
        EXPECT_EQ(state->slots, 3);
        EXPECT_EQ(state->actions, std::set<HostAction>{HostAction::switchTo});
    }
}

TEST_F(LogitechHosts, ReadsNamesInPartsAndDecodesThemSafely) {
    Bytes padded = text("office");
    padded.resize(12, 0);
    const Bytes broken{'a', 0xFF, 'b'};
    struct Case {
        const char* what;
        Bytes name;
        std::optional<std::string> expected;
        std::size_t parts;
    };
    // A part brings at most 14 name bytes, so 20 bytes take a request at offset 0 and one at 14
    // for the last 6. The byte 0xFF cannot occur in UTF-8 and becomes U+FFFD, encoded as EF BF BD.
    const std::vector<Case> cases{
        {"20 bytes in two requests", text("ABCDEFGHIJKLMNOPQRST"), "ABCDEFGHIJKLMNOPQRST", 2},
        {"cut at the first zero", padded, "office", 1},
        {"zero length: no request", {}, std::nullopt, 0},
        {"invalid UTF-8 replaced", broken, "a\xEF\xBF\xBD" "b", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto device = withHosts({{1, c.name}}, 0);
        const auto mouse = open(device);
        const auto state = succeeded(mouse->hostState());
        ASSERT_TRUE(state);
        ASSERT_EQ(state->hosts.size(), 1u);
        EXPECT_EQ(state->hosts[0].name, c.expected);
        std::vector<int> offsets;
        // Function 3 of the feature at index 6 asks for a part of a name; its second parameter is
        // the offset.
        for (const auto& request : device->requests())
            if (request.feature == 6 && request.function == 3)
                offsets.push_back(request.parameters[1]);
        EXPECT_EQ(offsets.size(), c.parts);
        if (c.parts == 2) {
            EXPECT_EQ(offsets, (std::vector<int>{0, 14}));
        }
    }
}

// With one slot only 0 is a valid current slot, so 1 fails as a bad answer. No slots at all is no
// error: the call succeeds without a value.
TEST_F(LogitechHosts, RefusesACurrentSlotOutsideTheCount) {
    const auto device = withHosts({{1, text("one")}}, 1);
    EXPECT_EQ(open(device)->hostState(), fail(PeripheralError::invalidResponse));
    Emulator::Model none;
    none.hosts = {};
    const auto empty = std::make_shared<Emulator>(
        Emulator::Mode::receiver, std::map<std::uint8_t, Emulator::Model>{{1, none}});
    EXPECT_EQ(succeeded(open(empty)->hostState()), std::nullopt);
}

TEST_F(LogitechHosts, SwitchesToASlotAndTakesSilenceForSuccess) {
    const auto device = withHosts({{1, text("a")}, {1, text("b")}, {1, text("c")}}, 0);
    const auto mouse = open(device);
    ASSERT_TRUE(mouse->performHost({HostAction::switchTo, HostID("slot 2")}));
    const auto sent = device->requests().back();
    EXPECT_EQ(sent.feature, 5);
    EXPECT_EQ(sent.function, 1);
    EXPECT_EQ(sent.parameters.at(0), 2);
    EXPECT_EQ(device->model(1)->currentHost, 2);

    // The emulated mouse now leaves when it switches, so success must be reported without an
    // answer. Slot 0 is made current again first, which makes slot 1 a real change.
    device->setFaults({.leavesOnSwitch = true});
    device->setModel(1, [&] {
        auto model = *device->model(1);
        model.currentHost = 0;
        return model;
    }());
    EXPECT_TRUE(mouse->performHost({HostAction::switchTo, HostID("slot 1")}));
    EXPECT_FALSE(device->model(1));

    EXPECT_EQ(open(withHosts({{1, text("a")}}, 0))
                  ->performHost({HostAction::connect, HostID("slot 0")}),
              fail(PeripheralError::invalidValue));
    EXPECT_EQ(open(withHosts({{1, text("a")}}, 0))
                  ->performHost({HostAction::switchTo, HostID("slot 7")}),
              fail(PeripheralError::invalidValue));
}

TEST_F(LogitechHosts, ASingleSlotOffersNoActionsYetStillSwitches) {
    const auto device = withHosts({{1, text("only")}}, 0);
    const auto mouse = open(device);
    const auto state = succeeded(mouse->hostState());
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->actions.empty());
    // Without other slots no action is offered, yet a direct call still goes out. The log is
    // cleared so that the last request can only come from the switch.
    device->clearRequests();
    EXPECT_TRUE(mouse->performHost({HostAction::switchTo, HostID("slot 0")}));
    EXPECT_EQ(device->requests().back().function, 1);
    EXPECT_EQ(device->requests().back().parameters.at(0), 0);
}

}  // namespace
}  // namespace cobaltine::logitech

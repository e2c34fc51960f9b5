/*
 * Drives the VIA keyboard through an emulator to check identification, single questions and the
 * text report. Identification first asks which keyboard a receiver is linked to, and the answer,
 * or its absence, decides between wired and wireless and which product is named. The bench's clock
 * records how long unanswered questions cost. Faults on the emulator make chosen requests silent,
 * unhandled or stale, and the tests follow how each one turns into an empty value, a note or an
 * error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/via_device/ViaBench.h"
#include "via_device/ViaKeyboard.h"

using namespace cobaltine;
using namespace cobaltine::via;
using namespace cobaltine::testing;

namespace {

// The null pointer stands where the memory tests pass their originals folder. The tests here only
// identify and read, so nothing has to be kept.
ViaKeyboard keyboardOn(const ViaBench& bench, DeviceCandidate candidate) {
    return ViaKeyboard(bench.emulator, candidate, nullptr, bench.clock);
}

ViaKeyboard keyboardOn(const ViaBench& bench) {
    return keyboardOn(bench, viaCandidate(bench.emulator->model()));
}

// Only the receiver's answer differs between the cases: a vendor, a product and whether a keyboard
// is linked.
ViaEmulator::Model viaKeyboardReceiver(ViaEmulator::Receiver receiver) {
    ViaEmulator::Model model = ViaEmulator::Model::b1ProReceiver();
    model.receiver = receiver;
    return model;
}

}  // namespace

TEST(ViaKeyboard, AWiredKeyboardThatIgnoresTheReceiverQuestionCostsOneWait) {
    ViaEmulator::Model model = ViaEmulator::Model::b1ProWired();
    model.serialNumber = "B1P0042";
    ViaBench bench(model);
    ViaKeyboard keyboard = keyboardOn(bench);
    const auto identity = keyboard.identify();
    ASSERT_TRUE(identity.has_value());
    // Silence is how a keyboard on its cable shows itself here, so the timeout is not an error. It
    // costs one wait of 1.0 on the bench's clock.
    EXPECT_DOUBLE_EQ(bench.waited(), 1.0);
    EXPECT_EQ(identity->name, "B1 Pro");
    EXPECT_EQ(identity->connection, Connection::wired);
    EXPECT_EQ(identity->firmware, "1.0.2");
    EXPECT_EQ(identity->serialNumber, "B1P0042");
    EXPECT_EQ(identity->kind, PeripheralKind::keyboard);
    EXPECT_TRUE(identity->isRecognized);
    EXPECT_EQ(identity->product, (ProductID{0x3434, 0x071B}));
    EXPECT_EQ(identity->unit, UnitKey(0x3434, 0x071B, "B1P0042"));
    // Later calls know the keyboard is on its cable; the next identification asks again.
    EXPECT_EQ(keyboard.linkedProduct(), 0x071B);
    EXPECT_DOUBLE_EQ(bench.waited(), 1.0);
    ASSERT_TRUE(keyboard.identify().has_value());
    EXPECT_DOUBLE_EQ(bench.waited(), 2.0);
    // The outer result succeeds and the inner value is empty: having no battery reading on a cable
    // is not a failure.
    EXPECT_FALSE(keyboard.battery().value().has_value());
    EXPECT_EQ(keyboard.workerSuffix(), ".via.device");
}

TEST(ViaKeyboard, AWiredKeyboardAnsweringTheReceiverQuestionUnhandledCostsNoWait) {
    ViaEmulator::Model model = ViaEmulator::Model::b1ProWired();
    // The keyboard now replies that it does not handle the question. That settles the wired
    // connection at once, and only a note remains of it.
    model.answersReceiverState = true;
    ViaBench bench(model);
    ViaKeyboard keyboard = keyboardOn(bench);
    const auto identity = keyboard.identify();
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(bench.waited(), 0.0);
    EXPECT_EQ(identity->connection, Connection::wired);
    EXPECT_EQ(identity->serialNumber, std::nullopt);
    EXPECT_TRUE(hasNote(keyboard.readings(), "unhandled"));
}

TEST(ViaKeyboard, AReceiverSaysWhichKeyboardIsLinked) {
    struct Case {
        std::string name;
        ViaEmulator::Receiver receiver;
        Result<std::string> identified;  // the name, or the error
    };
    // The third case has the linked product's number under another vendor, so a match of the
    // product alone is not enough. A receiver with nothing linked gives asleep instead, since the
    // keyboard may come back.
    const std::vector<Case> cases{
        {"linked B1 Pro", {0x3434, 0x071B, true}, "B1 Pro"},
        {"nothing linked", {0x3434, 0x071B, false}, fail(PeripheralError::asleep)},
        {"another vendor", {0x05AC, 0x071B, true}, fail(PeripheralError::timeout)},
    };
    for (const Case& c : cases) {
        ViaBench bench(viaKeyboardReceiver(c.receiver));
        ViaKeyboard keyboard = keyboardOn(bench);
        const auto identity = keyboard.identify();
        if (!c.identified) {
            EXPECT_EQ(identity, fail(c.identified.error())) << c.name;
            continue;
        }
        ASSERT_TRUE(identity.has_value()) << c.name;
        EXPECT_EQ(identity->name, *c.identified) << c.name;
        EXPECT_EQ(identity->connection, Connection::wireless) << c.name;
        EXPECT_TRUE(identity->isRecognized) << c.name;
        EXPECT_EQ(identity->product, (ProductID{0x3434, 0x071B})) << c.name;
        EXPECT_EQ(bench.waited(), 0.0) << c.name;
        // Once linked, a timeout of the receiver's question is an error.
        bench.emulator->setFaults({.silent = {0xB2}});
        EXPECT_EQ(keyboard.linkedProduct(), fail(PeripheralError::timeout)) << c.name;
    }
}

TEST(ViaKeyboard, AnUnknownProductKeepsItsListedNameWithoutTheBrand) {
    ViaEmulator::Model model = ViaEmulator::Model::b1ProWired();
    model.name = "Keychron Q1 Max";
    model.productID = 0x0810;
    ViaBench bench(model);
    ViaKeyboard keyboard = keyboardOn(bench);
    const auto identity = keyboard.identify();
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->name, "Q1 Max");
    EXPECT_FALSE(identity->isRecognized);
    EXPECT_EQ(identity->product, (ProductID{0x3434, 0x0810}));
    // An unlisted product is still usable under its listed name; the model lookup succeeds with an
    // empty value and does not fail.
    EXPECT_EQ(keyboard.model().value(), std::nullopt);
}

TEST(ViaKeyboard, ReadsTheFirmwareTextAndNotesRepliesWithoutData) {
    ViaEmulator::Model model = ViaEmulator::Model::b1ProReceiver();
    // The length of 5 is needed to keep the zero byte and the "x" after it, since a string made
    // from the literal alone would end at the zero. The reader must stop there too and give "1.0".
    model.firmware = std::string("1.0\0x", 5);  // [A1, 31, 2E, 30, 00, 78]
    ViaBench bench(model);
    ViaKeyboard keyboard = keyboardOn(bench);
    EXPECT_EQ(keyboard.text(Via::Order::firmware).value(), "1.0");
    EXPECT_TRUE(keyboard.readings().lines().empty());

    for (const ViaEmulator::Faults& faults :
         {ViaEmulator::Faults{.unhandled = {0xA1}}, ViaEmulator::Faults{.withoutPrefix = {0xA1}}}) {
        bench.emulator->setFaults(faults);
        // A new keyboard starts without notes, so the note found below can only come from the
        // fault of this round.
        ViaKeyboard fresh = keyboardOn(bench);
        const auto identity = fresh.identify();
        ASSERT_TRUE(identity.has_value());
        EXPECT_EQ(identity->firmware, std::nullopt);
        EXPECT_TRUE(hasNote(fresh.readings(), "unhandled"));
    }

    // A settings reply with a status other than 0 gives nothing and notes the status.
    bench.emulator->setFaults({.settingsStatus = 0x03});
    EXPECT_EQ(keyboard.setting(Via::Setting::sleep, {}).value(), std::nullopt);
    EXPECT_TRUE(hasNote(keyboard.readings(), "status 03"));
}

TEST(ViaKeyboard, AStaleReplyBeforeTheAnswerGivesNoData) {
    ViaBench bench(ViaEmulator::Model::b1ProReceiver());
    ViaKeyboard keyboard = keyboardOn(bench);
    EXPECT_EQ(keyboard.layerCount().value(), 4);
    // This question leaves the base layer's reply as the last one, which is what the stale fault
    // then repeats ahead of the layer count.
    ASSERT_TRUE(keyboard.ask(Via::Request::command(Via::Order::baseLayer)).has_value());
    bench.emulator->setFaults({.stale = {0x11}});
    // The base layer's reply comes again before the answer, and is taken for it.
    EXPECT_EQ(keyboard.layerCount().value(), std::nullopt);
    EXPECT_TRUE(hasNote(keyboard.readings(), "unhandled"));
}

TEST(ViaKeyboard, ReportsLineForLine) {
    ViaBench bench(ViaEmulator::Model::b1ProReceiver());
    ViaKeyboard keyboard = keyboardOn(bench);
    const std::vector<std::string> lines = keyboard.report();
    const std::vector<std::string> head{
        "via firmware -> 1.0.2",
        "via layerCount -> 4",
        "via baseLayer -> 0",
        "via sleep -> 1800",
        "via debounce -> 5/5",
        "via protocol -> c",
        "via receiver -> b2 00 34 34 1b 07 01 00",
    };
    // Seven head lines are followed by one line per row: 4 layers of 8 rows, 39 lines in all.
    ASSERT_EQ(lines.size(), head.size() + 4 * 8);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 7), head);
    const Bytes keymap = bench.emulator->keymap();
    EXPECT_EQ(lines[7], "via layer 0 row 0 -> " + ViaKeyboard::hex(ByteView(keymap).first(36)));
    // A row is 18 keys of 2 bytes, or 36 bytes, and a layer is 8 rows, or 288. Layer 3, row 7
    // therefore starts at 3 * 288 + 7 * 36 = 1116 and ends with the keymap at 1152.
    EXPECT_EQ(
        lines[7 + 8 * 3 + 7],
        "via layer 3 row 7 -> " + ViaKeyboard::hex(ByteView(keymap).subspan(3 * 288 + 252, 36)));
    EXPECT_EQ(ViaKeyboard::hex(Bytes{0x0A, 0xFF}), "0a ff");
}

TEST(ViaKeyboard, AFailingReceiverQuestionDoesNotEndTheReportATimeoutDoes) {
    ViaBench bench;  // on its cable: the receiver's question goes unanswered
    ViaKeyboard keyboard = keyboardOn(bench);
    std::vector<std::string> lines = keyboard.report();
    ASSERT_EQ(lines.size(), 7u + 4 * 8);
    EXPECT_EQ(lines[6], "via receiver -> timeout");

    // Unhandled values show as "?".
    bench.emulator->setFaults({.unhandled = {0xA1, 0x11}, .settingsStatus = 0x01});
    lines = keyboard.report();
    EXPECT_EQ(
        std::vector<std::string>(lines.begin(), lines.begin() + 5),
        (std::vector<std::string>{"via firmware -> ?", "via layerCount -> ?", "via baseLayer -> 0",
                                  "via sleep -> ?", "via debounce -> ?"}));
    EXPECT_EQ(lines.size(), 7u);  // no layer count, no layers

    // Silence at the third question ends the report there: the two lines already read stay, and a
    // closing line names the error.
    bench.emulator->setFaults({.silent = {0xA3}});
    lines = keyboard.report();
    EXPECT_EQ(lines, (std::vector<std::string>{"via firmware -> 1.0.2", "via layerCount -> 4",
                                               "via -> timeout"}));

    // A keymap chunk without data ends the report as not supported.
    bench.emulator->setFaults({.unhandled = {0x12}});
    lines = keyboard.report();
    EXPECT_EQ(lines.back(), "via -> notSupported");
    // The seven head lines plus the closing one. The layer count was read, so the report reached
    // the keymap and stopped at its first chunk.
    EXPECT_EQ(lines.size(), 8u);
}

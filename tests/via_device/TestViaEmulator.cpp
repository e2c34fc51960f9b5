/*
 * Runs the emulated keyboard through raw 32-byte requests and, in the last test, through the real
 * driver. The raw tests write a request, take the reply and then compare the emulator's stored
 * state, because an acknowledged write may have been lost or limited by an injected fault. The
 * last test reads the factory keymap layer by layer and arranges it in the rows of the drawing, so
 * that it can be compared with the key legends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>

#include "tests/via_device/ViaBench.h"
#include "via_device/ViaKeyboard.h"

using namespace cobaltine;
using namespace cobaltine::via;
using namespace cobaltine::testing;

namespace {

Bytes emulatorRequest(Bytes head) {
    head.resize(32, 0);
    return head;
}

// Writes one request and takes what the emulator answers, none when it stays silent.
std::optional<Bytes> exchanged(ViaBench& bench, const Bytes& request) {
    // The write has to succeed even for a short request or a keyboard without power; those show up
    // as silence when receiving.
    EXPECT_TRUE(bench.emulator->write(request).has_value());
    // A silent emulator uses up the whole second of the bench's time, which the tests can read
    // back from the bench.
    auto reply = bench.emulator->receive(Seconds{1});
    if (!reply) return std::nullopt;
    return *reply;
}

// The actions of the keys a legend text names, one character each: letters, digits and the
// punctuation of a US keyboard ('#' the key beside ISO Return, '|' the one beside left Shift).
std::vector<InputAction> legendKeys(std::string_view legends) {
    static const std::map<char, std::uint8_t> punctuation{
        {'`', 0x35}, {'-', 0x2D}, {'=', 0x2E}, {'[', 0x2F}, {']', 0x30}, {';', 0x33},
        {'\'', 0x34}, {'#', 0x32}, {'|', 0x64}, {',', 0x36}, {'.', 0x37}, {'/', 0x38}};
    std::vector<InputAction> actions;
    for (const char c : legends) {
        // Usage 0 stands for a character that is not known here.
        std::uint8_t usage = 0;
        // Letters and the digits 1 to 9 are consecutive usages: Q is 0x04 + 16 = 0x14 and 9 is
        // 0x1E + 8 = 0x26. The 0 comes after the 9, so it needs its own line.
        if (c >= 'A' && c <= 'Z') usage = static_cast<std::uint8_t>(0x04 + (c - 'A'));
        if (c >= '1' && c <= '9') usage = static_cast<std::uint8_t>(0x1E + (c - '1'));
        if (c == '0') usage = 0x27;
        if (const auto it = punctuation.find(c); it != punctuation.end()) usage = it->second;
        // Does not stop the loop: the unknown character still adds an entry, which keeps the later
        // keys in their positions.
        EXPECT_NE(usage, 0) << c;
        actions.push_back(InputAction::key(0, usage));
    }
    return actions;
}

// For keys without a printed character, given by their usage.
std::vector<InputAction> keysOf(std::initializer_list<std::uint8_t> usages) {
    std::vector<InputAction> actions;
    for (const std::uint8_t usage : usages)
        actions.push_back(InputAction::key(0, usage));
    return actions;
}

std::vector<InputAction> joined(std::initializer_list<std::vector<InputAction>> parts) {
    std::vector<InputAction> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The actions a layer holds, row by row of the drawing, each row from left to right (a key
// stacked under another counts in the row it starts in, after it).
std::vector<std::vector<InputAction>> drawnRows(ViaKeyboard& keyboard, int layer) {
    const auto layout = keyboard.inputLayout().value();
    const auto table = keyboard.inputTable(layer).value();
    std::map<int, InputAction> bySlot;
    // The drawing refers to keys by slot, so the table is indexed that way. If a slot came twice,
    // the later entry would win.
    for (const InputEntry& entry : table.entries)
        bySlot.insert_or_assign(entry.slot, entry.action);
    std::vector<KeyboardArrangement::Key> keys = layout->arrangement()->keys;
    // Rounding y down keeps a key that starts half a row lower in the same row: 5.0 and 5.5 both
    // count as row 5. Stacked keys with the same x then compare equal, and the stable sort leaves
    // them in the order of the drawing, upper before lower if it lists them so.
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
        return std::pair(std::floor(a.y), a.x) < std::pair(std::floor(b.y), b.x);
    });
    std::vector<std::vector<InputAction>> rows;
    for (const auto& key : keys) {
        const auto row = static_cast<std::size_t>(std::floor(key.y));
        // Grows the list up to this row; a row number without keys would stay as an empty row.
        if (rows.size() <= row) rows.resize(row + 1);
        // A drawn key that is missing from the table throws here and fails the test.
        rows[row].push_back(bySlot.at(key.slot));
    }
    return rows;
}

// The bytes are command, layer, row, column and the keycode, high byte first. Row 1, column 2 is 1
// x 18 + 2 = 20, and 0x0004 is the A key.
const Bytes setKeyA = emulatorRequest({0x05, 0x00, 0x01, 0x02, 0x00, 0x04});  // slot 20
const Bytes getKeyA = emulatorRequest({0x04, 0x00, 0x01, 0x02});

}  // namespace

TEST(ViaEmulator, RefusesMalformedRequestsWithoutChangingAnything) {
    ViaBench bench;
    const Bytes before = bench.emulator->keymap();
    // Six bytes are no full report, and the answer is silence. The full-length requests below do
    // get a reply that reports the refusal.
    EXPECT_EQ(exchanged(bench, Bytes{0x05, 0x00, 0x01, 0x02, 0x00, 0x04}), std::nullopt);  // short
    EXPECT_EQ(exchanged(bench, emulatorRequest({0x42}))->at(0), 0xFF);  // unknown
    EXPECT_EQ(exchanged(bench, emulatorRequest({0x05, 0x04, 0x00, 0x00, 0x00, 0x05}))->at(0),
              0xFF);  // layer 4 of 4
    EXPECT_EQ(exchanged(bench, emulatorRequest({0x05, 0x00, 0x08, 0x00, 0x00, 0x05}))->at(0),
              0xFF);                                                                      // row 8
    // A 32-byte reply has room for 28 bytes of keymap after its four echoed bytes, so 29 is one
    // too many.
    EXPECT_EQ(exchanged(bench, emulatorRequest({0x12, 0x00, 0x00, 0x1D}))->at(0), 0xFF);  // 29
    const auto unknownSetting = exchanged(bench, emulatorRequest({0xA7, 0x42}));
    // Settings report a failure in the status byte after the echoed command and setting number,
    // not by 0xFF in front.
    EXPECT_EQ(unknownSetting->at(2), 0x01);
    EXPECT_EQ(bench.emulator->keymap(), before);
    EXPECT_EQ(bench.emulator->writesStored(), 0);
    EXPECT_DOUBLE_EQ(bench.waited(), 1.0);  // the short request's silence
}

TEST(ViaEmulator, StoresKeysSleepAndDebounceWithTheirFaults) {
    ViaBench bench;
    EXPECT_EQ(exchanged(bench, setKeyA), setKeyA);  // the echo
    // The reply to a key request repeats four bytes, then gives the keycode in bytes 4 and 5.
    EXPECT_EQ(exchanged(bench, getKeyA)->at(5), 0x04);

    // With this fault the write is still answered, so reading the key again is what reveals the
    // loss.
    bench.emulator->setFaults({.losesKeys = true});
    EXPECT_EQ(exchanged(bench, emulatorRequest({0x05, 0x00, 0x01, 0x02, 0x00, 0x05})).has_value(),
              true);
    EXPECT_EQ(exchanged(bench, getKeyA)->at(5), 0x04);  // acknowledged, not stored

    bench.emulator->setFaults({.sleepLimit = 600, .debounceLimit = 20});
    // Bytes 2 and 3 of the sleep record are a number with the low byte first: 10 0E is 3600. The
    // limit turns it into 600, stored as 58 02, and the four bytes around it stay as sent. The
    // status is 0 all the same.
    const auto slept =
        exchanged(bench, emulatorRequest({0xA7, 0x0C, 0xAA, 0xBB, 0x10, 0x0E, 0xCC, 0xDD}));
    EXPECT_EQ(slept->at(2), 0x00);
    EXPECT_EQ(bench.emulator->sleepRecord(), (Bytes{0xAA, 0xBB, 0x58, 0x02, 0xCC, 0xDD}));
    (void)exchanged(bench, emulatorRequest({0xA7, 0x0A, 30, 10}));
    // The limit lowers the first value from 30 to 20; the second is below it and stays 10.
    EXPECT_EQ(bench.emulator->debounce(), (std::pair<std::uint8_t, std::uint8_t>{20, 10}));
    const auto sleep = exchanged(bench, emulatorRequest({0xA7, 0x0B}));
    // Three bytes of command, setting and status come before the six of the record.
    EXPECT_EQ(Bytes(sleep->begin(), sleep->begin() + 9),
              (Bytes{0xA7, 0x0B, 0x00, 0xAA, 0xBB, 0x58, 0x02, 0xCC, 0xDD}));
    // The request's third byte, 0xFF, is not echoed: that position holds the status in the reply.
    const auto debounce = exchanged(bench, emulatorRequest({0xA7, 0x05, 0xFF}));
    EXPECT_EQ(Bytes(debounce->begin(), debounce->begin() + 6),
              (Bytes{0xA7, 0x05, 0x00, 0x01, 20, 10}));
}

TEST(ViaEmulator, APowerCutKeepsWhatWasStoredBeforeIt) {
    ViaBench bench;
    // One write is stored and answered; the power goes at the second, which therefore gets no
    // reply.
    bench.emulator->setFaults({.powerCutAfter = 1});
    EXPECT_TRUE(exchanged(bench, setKeyA).has_value());
    EXPECT_EQ(exchanged(bench, emulatorRequest({0x05, 0x00, 0x00, 0x00, 0x00, 0x29})),
              std::nullopt);
    EXPECT_FALSE(bench.emulator->isPowered());
    EXPECT_EQ(exchanged(bench, getKeyA), std::nullopt);  // nothing answers

    // Power returns with the stored keymap: slot 20 has the new key, while slot 0 still has its
    // factory key because the interrupted write did not reach it.
    bench.emulator->powerCycle();
    EXPECT_EQ(exchanged(bench, getKeyA)->at(5), 0x04);
    EXPECT_EQ(exchanged(bench, emulatorRequest({0x04, 0x00, 0x00, 0x00}))->at(5), 0x1D);  // Z
}

// Read through the driver, each key of the B1 Pro's drawing holds what its legend names.
TEST(ViaEmulator, TheFactoryKeymapIsTheB1ProLayoutKeyForKey) {
    // The model is changed before the bench is built, and the driver's candidate is made from the
    // same model, so both sides describe one keyboard.
    ViaEmulator::Model model = ViaEmulator::Model::b1ProWired();
    model.answersReceiverState = true;
    ViaBench bench(model);
    ViaKeyboard keyboard(bench.emulator, viaCandidate(model), nullptr, bench.clock);
    const auto functionRow = keysOf({0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43,
                                     0x44, 0x45});  // F1-F12
    // Rows 1 to 4 are the same on both base layers. Row 0 is an empty placeholder, because its
    // last key differs between them.
    const std::vector<std::vector<InputAction>> shared{
        {},
        joined({legendKeys("`1234567890-="), keysOf({0x2A})}),  // Backspace
        joined({keysOf({0x2B}), legendKeys("QWERTYUIOP[]"), keysOf({0x28})}),  // Tab, Return
        joined({keysOf({0x39}), legendKeys("ASDFGHJKL;'#")}),                  // Caps Lock
        joined({keysOf({0xE1}), legendKeys("|ZXCVBNM,./"), keysOf({0xE5})}),   // the Shifts
    };
    const auto arrows = keysOf({0x50, 0x52, 0x51, 0x4F});  // left, up, down (under up), right
    // The two base layers differ in the lock key, in the order of usages 0xE2 and 0xE3 left of the
    // space bar, and in the modifier to its right. Each holds the function layer one above itself:
    // 0 leads to 1, 2 leads to 3.
    const struct {
        int layer;
        KeyFunction lock;
        std::vector<InputAction> bottom;  // left of the arrows
    } bases[] = {
        {0, KeyFunction::macScreenLock,
         {InputAction::key(0, 0xE0), InputAction::key(0, 0xE2), InputAction::key(0, 0xE3),
          InputAction::key(0, 0x2C), InputAction::key(0, 0xE7), InputAction::layerHold(1)}},
        {2, KeyFunction::winLock,
         {InputAction::key(0, 0xE0), InputAction::key(0, 0xE3), InputAction::key(0, 0xE2),
          InputAction::key(0, 0x2C), InputAction::key(0, 0xE6), InputAction::layerHold(3)}},
    };
    for (const auto& base : bases) {
        SCOPED_TRACE(base.layer);
        // A fresh copy per layer, since row 0 is replaced and the bottom row appended.
        std::vector<std::vector<InputAction>> expected = shared;
        expected[0] = joined({keysOf({0x29}), functionRow, {InputAction::named(base.lock)}});
        expected.push_back(joined({base.bottom, arrows}));
        EXPECT_EQ(drawnRows(keyboard, base.layer), expected);
    }

    // The function layers: media keys over F1, F2 and F7-F12; everything else falls through.
    const InputAction through = InputAction::transparent();
    // One entry for each of the 14 keys in row 0: Escape, F1 to F12 and the lock key. F1 is
    // therefore at index 1 and F12 at index 12.
    const std::vector<InputAction> media{
        through,
        InputAction::media(0x70),  // brightness down
        InputAction::media(0x6F),  // brightness up
        through,
        through,
        through,
        through,
        InputAction::media(0xB6),  // previous
        InputAction::media(0xCD),  // play/pause
        InputAction::media(0xB5),  // next
        InputAction::media(0xE2),  // mute
        InputAction::media(0xEA),  // volume down
        InputAction::media(0xE9),  // volume up
        through,
    };
    for (const int layer : {1, 3}) {
        SCOPED_TRACE(layer);
        const auto rows = drawnRows(keyboard, layer);
        // Fatal, because the next lines index the rows.
        ASSERT_EQ(rows.size(), 6u);
        EXPECT_EQ(rows[0], media);
        // The expected row takes its length from the actual one, so this checks the content only.
        // Row lengths are covered by the base layers, which use the same drawing.
        for (std::size_t row = 1; row < rows.size(); ++row)
            EXPECT_EQ(rows[row], std::vector<InputAction>(rows[row].size(), through));
    }
}

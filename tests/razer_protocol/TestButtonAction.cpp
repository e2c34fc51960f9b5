/*
 * Checks the seven-byte block that tells a button what to do, in both directions, and the commands
 * that carry it. An action encodes itself with block, and fromBlock turns the bytes back into an
 * action. Bytes that fit no known action exactly are kept as unknown, so writing them back changes
 * nothing. Whether an action may be put on a given button is a separate question, answered by
 * isAssignable; encoding does not ask it.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "Replies.h"
#include "razer_protocol/ButtonAction.h"
#include "razer_protocol/ButtonCommands.h"

using namespace cobaltine;
using namespace cobaltine::razer;
using razer::testing::replyArguments;
using razer::testing::sent;
using A = ButtonAction;

namespace {

// Fills the leading bytes with zeros to the full seven; resize would also cut a longer list to
// seven.
Bytes block(std::initializer_list<std::uint8_t> leading) {
    Bytes b(leading);
    b.resize(7, 0x00);
    return b;
}

}  // namespace

// Every action's block, and that the block decodes back to the action.
TEST(ButtonAction, BlocksOfEveryAction) {
    // Numbers of two bytes go high byte first here, unlike in the Bluetooth payloads: macro 0x0102
    // is written 0x01, 0x02. dpiHeld writes its DPI twice, 400 being 0x01, 0x90. The mode of a
    // macro selects the first byte (0x03, 0x04, 0x05 or 0x0F), and only times adds a repeat count
    // at the end.
    const std::pair<A, Bytes> cases[] = {
        {A::disabled(), block({0x00, 0x01})},
        {A::mouse(MouseFunction::back), block({0x01, 0x01, 0x04})},
        {A::mouse(MouseFunction::scrollDown), block({0x01, 0x01, 0x0A})},
        {A::key(0x00, 0x04), block({0x02, 0x01, 0x00, 0x04})},
        {A::chord(0x02, 0x04), block({0x02, 0x02, 0x02, 0x04})},
        {A::chord(0x05, 0x00), block({0x02, 0x02, 0x05, 0x00})},
        {A::dpiUp(), block({0x06, 0x01, 0x01})},
        {A::dpiDown(), block({0x06, 0x01, 0x02})},
        {A::dpiCycle(), block({0x06, 0x01, 0x06})},
        {A::profile(), block({0x07, 0x01, 0x04})},
        {A::media(0x00E9), block({0x0A, 0x02, 0x00, 0xE9})},
        {A::firmwareDefault(0x39), block({0x0C, 0x01, 0x39})},
        {A::tiltLeft(), block({0x0E, 0x01, 0x68, 0x00, 0x14})},
        {A::tiltRight(), block({0x0E, 0x01, 0x69, 0x00, 0x14})},
        {A::wheelMode(), block({0x12, 0x01, 0x01})},
        {A::doubleClick(), block({0x0B, 0x01, 0x01})},
        {A::dpiHeld(400), {0x06, 0x05, 0x05, 0x01, 0x90, 0x01, 0x90}},
        {A::profileSelect(3), block({0x07, 0x02, 0x03, 0x03})},
        {A::fn(), block({0x11, 0x01, 0x01})},
        {A::macroKey(1), block({0x11, 0x01, 0xF5})},
        {A::macroKey(2), block({0x11, 0x01, 0xF6})},
        {A::macroKey(3), block({0x11, 0x01, 0xF7})},
        {A::macro(0x0102, MacroMode::times(3)), block({0x03, 0x03, 0x01, 0x02, 0x03})},
        {A::macro(0x0102, MacroMode::whileHeld), block({0x04, 0x02, 0x01, 0x02})},
        {A::macro(0x0102, MacroMode::untilPressedAgain), block({0x05, 0x02, 0x01, 0x02})},
        {A::macro(0x0102, MacroMode::stepByStep), block({0x0F, 0x02, 0x01, 0x02})},
        {A::unknown({0x55, 0x66, 0x77, 0x01, 0x02, 0x03, 0x04}),
         {0x55, 0x66, 0x77, 0x01, 0x02, 0x03, 0x04}},
    };
    for (const auto& [action, bytes] : cases) {
        SCOPED_TRACE(::testing::PrintToString(bytes));
        EXPECT_EQ(action.block(), bytes);
        // The bytes alone would not prove the decoding, since an unknown action holding them would
        // encode to the same block.
        EXPECT_EQ(A::fromBlock(bytes), action);
    }
}

TEST(ButtonAction, BlocksThatDoNotReEncodeStayUnknown) {
    // The first block shows the reason for the rule: read as dpiHeld(400) it would be written back
    // with 0x01, 0x90 twice, and the second value of 800 would be lost. Macro keys are written as
    // 0xF4 plus their number and only 1 to 3 are recognised, so 0xF4 and 0xF8 lie just outside the
    // range.
    const Bytes blocks[] = {
        {0x06, 0x05, 0x05, 0x01, 0x90, 0x03, 0x20},  // second DPI differs
        block({0x11, 0x01, 0xF4}),                   // macro key 0
        block({0x11, 0x01, 0xF8}),                   // macro key 4
        block({0x01, 0x01, 0x06}),                   // no such mouse function
        block({0x02, 0x01, 0x10, 0x04}),             // right-hand modifier
        block({0x02, 0x01, 0x00, 0x74}),             // usage beyond the key range
        block({0x02, 0x01, 0x00, 0x00}),             // key without usage
        block({0x02, 0x02, 0x00, 0x00}),             // chord with neither
        {0x06, 0x01, 0x01, 0x00, 0x00, 0x00, 0x01},  // trailing byte behind dpiUp
        block({0x00, 0x02}),
        block({0xFF, 0x01, 0x01}),
        block({0x0E, 0x01, 0x68, 0x00, 0x15}),  // tilt with another trailer
    };
    for (const auto& bytes : blocks) {
        SCOPED_TRACE(::testing::PrintToString(bytes));
        const A action = A::fromBlock(bytes);
        EXPECT_EQ(action.kind(), A::Case::unknown);
        EXPECT_EQ(action.block(), bytes);  // written back unchanged
        EXPECT_EQ(A::fromBlock(action.block()), action);
    }
}

TEST(ButtonAction, KeystrokesOutsideTheRulesComeBackUnknown) {
    // Building these actions does not fail, so a round trip through the block can change the kind.
    // Code that compares an action with what was read back must expect that.
    for (const A& action : {A::key(0x10, 0x04), A::key(0x00, 0x03), A::chord(0x00, 0x00),
                            A::chord(0x20, 0x05), A::macroKey(5), A::macroKey(0)}) {
        EXPECT_EQ(A::fromBlock(action.block()).kind(), A::Case::unknown);
    }
}

TEST(ButtonAction, KeystrokeChoosesKeyOnlyOnAMouseWithoutModifiers) {
    // key is chosen only when the modifiers are zero and the last argument is false; a modifier or
    // true gives a chord.
    EXPECT_EQ(A::keystroke(0, 0x04, false), A::key(0, 0x04));
    EXPECT_EQ(A::keystroke(0x02, 0x04, false), A::chord(0x02, 0x04));
    EXPECT_EQ(A::keystroke(0, 0x04, true), A::chord(0, 0x04));
    EXPECT_EQ(A::chord(0x02, 0x04).keystroke(), (A::Keystroke{0x02, 0x04}));
    EXPECT_EQ(A::key(0, 0x05).keystroke(), (A::Keystroke{0, 0x05}));
    EXPECT_EQ(A::media(0xE9).keystroke(), std::nullopt);
}

TEST(ButtonAction, Assignability) {
    struct Case {
        A action;
        std::uint8_t button;
        bool assignable;
    };
    // firmwareDefault goes only on the button it names, and macro keys 1 to 3 only on 0xD6 to
    // 0xD8. A chord may consist of modifiers alone, even 0x10, but 0x10 together with a usage is
    // refused, as is a chord with neither. 0x73 is the last usage accepted here and 0x74 the first
    // one refused.
    const Case cases[] = {
        {A::firmwareDefault(0x04), 0x04, true},
        {A::firmwareDefault(0x04), 0x05, false},
        {A::macroKey(1), 0xD6, true},
        {A::macroKey(1), 0xD7, false},
        {A::macroKey(2), 0xD7, true},
        {A::macroKey(3), 0xD8, true},
        {A::macroKey(4), 0xD9, false},
        {A::macro(1, MacroMode::whileHeld), 0x01, false},
        {A::unknown(block({0x01})), 0x01, false},
        {A::chord(0x10, 0x04), 0x01, false},
        {A::chord(0x0F, 0x73), 0x01, true},
        {A::chord(0x10, 0x00), 0x01, true},
        {A::chord(0x00, 0x00), 0x01, false},
        {A::key(0x00, 0x74), 0x01, false},
        {A::key(0x00, 0x04), 0x01, true},
        {A::media(0), 0x01, false},
        {A::media(0xE9), 0x01, true},
        {A::dpiHeld(800), 0x01, true},
        {A::profileSelect(2), 0x01, true},
        {A::mouse(MouseFunction::left), 0x02, true},
        {A::fn(), 0x3B, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.action.block()));
        EXPECT_EQ(c.action.isAssignable(c.button), c.assignable);
    }
}

TEST(ButtonAction, EqualityAndHashingFollowCaseAndPayload) {
    // Six entries remain only if the kind counts as well as the numbers, as with key and chord,
    // and if unknown compares its bytes as given: 0x01 alone is not equal to 0x01 followed by six
    // zeros.
    std::unordered_set<A> set{A::key(0, 4),
                              A::chord(0, 4),
                              A::macro(1, MacroMode::times(2)),
                              A::macro(1, MacroMode::times(3)),
                              A::unknown({0x01}),
                              A::unknown(block({0x01}))};
    EXPECT_EQ(set.size(), 6u);
    EXPECT_TRUE(set.contains(A::chord(0, 4)));
    EXPECT_NE(A::key(0, 4), A::chord(0, 4));
    EXPECT_NE(A::macro(1, MacroMode::times(2)), A::macro(1, MacroMode::times(3)));
}

TEST(ButtonCommands, Frames) {
    const auto write = commands::setButton(0x04, 1, A::mouse(MouseFunction::back));
    EXPECT_EQ(write.commandClass, 0x02);
    EXPECT_EQ(write.commandID, 0x0C);
    // Three leading bytes (the second parameter, the button and a zero) plus the seven of the
    // block.
    EXPECT_EQ(write.dataSize, 0x0A);
    EXPECT_FALSE(write.isStored);
    EXPECT_EQ(sent(write), (Bytes{0x01, 0x04, 0x00, 0x01, 0x01, 0x04, 0x00, 0x00, 0x00, 0x00}));

    // Keys use the same layout under 0x0D instead of 0x0C. The reads below have 0x80 added: 0x8C
    // and 0x8D.
    const auto keyWrite = commands::setKey(0x3B, 2, A::fn());
    EXPECT_EQ(keyWrite.commandID, 0x0D);
    EXPECT_EQ(sent(keyWrite), (Bytes{0x02, 0x3B, 0x00, 0x11, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00}));

    const auto read = commands::button(0x05, 3);
    EXPECT_EQ(read.commandID, 0x8C);
    EXPECT_EQ(read.echoedArguments, 2);
    EXPECT_EQ(sent(read), (Bytes{0x03, 0x05, 0x00, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(commands::key(0x05, 3).commandID, 0x8D);

    // The reply repeats the leading bytes of the request, so the block starts at the fourth byte.
    const auto reply = replyArguments({0x03, 0x05, 0x00, 0x01, 0x01, 0x05});
    EXPECT_EQ(read.decode(reply), A::mouse(MouseFunction::forward));
    EXPECT_EQ(commands::key(0x05, 3).decode(reply), A::mouse(MouseFunction::forward));

    const auto ids = commands::buttonIDs();
    EXPECT_EQ(ids.commandID, 0x84);
    EXPECT_EQ(ids.dataSize, 0x0A);
}

TEST(ButtonCommands, ButtonIDs) {
    const auto ids = [](const Bytes& b) { return commands::buttonIDs().decode(replyArguments(b)); };
    EXPECT_EQ(ids({0x03, 0x01, 0x02, 0x03}), (std::vector<std::uint8_t>{1, 2, 3}));
    // The first byte is the count. An id of zero, a repeated id or a count of zero voids the whole
    // list instead of shortening it.
    EXPECT_EQ(ids({0x03, 0x01, 0x00, 0x03}), std::nullopt);
    EXPECT_EQ(ids({0x02, 0x05, 0x05}), std::nullopt);
    EXPECT_EQ(ids({0x00}), std::nullopt);
    // After the count byte, 79 ids fill the 80 argument bytes; a count of 80 would read one byte
    // past their end.
    Bytes all(80);
    all[0] = 79;
    for (std::size_t i = 1; i < 80; ++i)
        all[i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(ids(all)->size(), 79u);
    all[0] = 80;
    EXPECT_EQ(ids(all), std::nullopt);
}

using ButtonActionDeathTest = ::testing::Test;

// The alias gives the suite a name ending in DeathTest, and GoogleTest runs such suites before the
// others.
TEST_F(ButtonActionDeathTest, RefusesProgrammingErrors) {
    EXPECT_DEATH((void)A::fromBlock(Bytes(6, 0)), "7 bytes");
    // Shorter input is allowed for unknown, as the one-byte case in the hashing test shows; only
    // more than seven bytes are refused.
    EXPECT_DEATH((void)A::unknown(Bytes(8, 0)), "7 bytes");
    // 0xF4 + 11 is 0xFF, the largest value of a byte, so 12 would wrap around to 0x00.
    EXPECT_DEATH((void)A::macroKey(12), "11");
}

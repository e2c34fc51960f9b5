/*
 * Pins the bytes that key travel settings take in a report, in both directions: the key lists, the
 * actuation and rapid trigger encodings, the single-key commands and the batches that carry many
 * keys at once. The tests build a command, compare its header and its argument bytes through sent,
 * then give its decode hand-made bytes through replyArguments. Batches follow a fixed path: split
 * the keys, read a batch, check the records with isValid, patch them with replacing and hand the
 * result to write. Where both directions are tested, the read ID is the write ID with the top bit
 * set, as in 0x99 and 0x19.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "Replies.h"
#include "razer_protocol/KeyGroup.h"
#include "razer_protocol/KeyTravel.h"
#include "razer_protocol/KeyboardCommands.h"
#include "razer_protocol/TravelBatch.h"

using namespace cobaltine;
using namespace cobaltine::razer;
using razer::testing::replyArguments;
using razer::testing::sent;
using Kind = TravelBatch::Kind;
using KeyTravel::KeyID;

namespace {

std::vector<KeyID> keypad() {
    std::vector<KeyID> ids;
    for (const auto& key : KeyTravel::numpad)
        ids.push_back(key.id);
    return ids;
}

// Keeps batch order, so one comparison checks the number of batches as well as how full they are.
std::vector<std::size_t> sizes(const std::vector<TravelBatch>& batches) {
    std::vector<std::size_t> out;
    for (const auto& b : batches)
        out.push_back(b.keys.size());
    return out;
}

// Needs batches that hold at least one key, because front() on an empty vector is undefined.
std::vector<KeyID> firstKeys(const std::vector<TravelBatch>& batches) {
    std::vector<KeyID> out;
    for (const auto& b : batches)
        out.push_back(b.keys.front());
    return out;
}

}  // namespace

TEST(KeyTravel, KeyLists) {
    const auto& keys = KeyTravel::keys();
    ASSERT_EQ(keys.size(), 89u);
    // A set drops duplicates, so the same count of 89 proves that no key is listed twice.
    EXPECT_EQ(std::set<KeyID>(keys.begin(), keys.end()).size(), 89u);
    EXPECT_EQ(keys.front(), 0x6E);
    EXPECT_EQ(keys[1], 0x70);
    EXPECT_EQ(keys[16], 0x01);
    EXPECT_EQ(keys[76], 0x40);
    EXPECT_EQ(keys.back(), 0x59);
    EXPECT_EQ(std::ranges::find(keys, 0x0E), keys.end());
    EXPECT_EQ(std::ranges::find(keys, 0x38), keys.end());

    // The full group is the 89 common keys plus the 17 keypad keys.
    EXPECT_EQ(keyIDs(KeyGroup::all).size(), 106u);
    EXPECT_EQ(keyIDs(KeyGroup::letters).size(), 26u);
    EXPECT_EQ(keyIDs(KeyGroup::digits), (std::vector<KeyID>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(keyIDs(KeyGroup::wasd), (std::vector<KeyID>{0x12, 0x1F, 0x20, 0x21}));
    EXPECT_EQ(keyIDs(KeyGroup::arrows), (std::vector<KeyID>{0x4F, 0x53, 0x54, 0x59}));
    EXPECT_EQ(keyIDs(KeyGroup::modifiers),
              (std::vector<KeyID>{0x2C, 0x39, 0x3A, 0x3C, 0x3E, 0x40, 0x7F}));
    EXPECT_EQ(fromText<KeyGroup>("wasd"), KeyGroup::wasd);
    // Group names match by exact case, and other text gives an empty result.
    EXPECT_EQ(fromText<KeyGroup>("WASD"), std::nullopt);
    EXPECT_EQ(allCases<KeyGroup>().size(), 6u);
}

TEST(KeyTravel, Encodings) {
    // One tenth is 1638 units, sent high byte first. The second pair holds the setting and the
    // first lies one tenth below it: 15 * 1638 = 24570 = 0x5FFA, and 14 * 1638 = 22932 = 0x5994.
    EXPECT_EQ(KeyTravel::actuation(15), (Bytes{0x59, 0x94, 0x5F, 0xFA}));
    // One tenth below 1 would be 0, so here the first pair stays at 1638 = 0x0666 like the second.
    EXPECT_EQ(KeyTravel::actuation(1), (Bytes{0x06, 0x66, 0x06, 0x66}));
    EXPECT_EQ(KeyTravel::actuation(2), (Bytes{0x06, 0x66, 0x0C, 0xCC}));
    // 40 * 1638 = 65520 = 0xFFF0 is the last whole tenth that fits in 16 bits; 41 would need
    // 67158.
    EXPECT_EQ(KeyTravel::actuation(40), (Bytes{0xF9, 0x8A, 0xFF, 0xF0}));
    EXPECT_EQ(KeyTravel::batches({1, 2, 3, 4, 5}, 2),
              (std::vector<std::vector<KeyID>>{{1, 2}, {3, 4}, {5}}));
    EXPECT_TRUE(KeyTravel::batches({}, 3).empty());
    // EXPECT_DEATH runs the call in a child process and matches the text it prints on the way out,
    // so the tests after it still run.
    EXPECT_DEATH((void)KeyTravel::batches({1}, 0), "size of 0");
}

TEST(KeyboardCommands, ActuationReplies) {
    const auto command = commands::actuation(1);
    EXPECT_EQ(command.commandClass, 0x02);
    EXPECT_EQ(command.commandID, 0x99);
    EXPECT_EQ(command.dataSize, 0x07);
    EXPECT_EQ(command.echoedArguments, 3);
    EXPECT_EQ(sent(command), (Bytes{0x00, 0x01, 0x1F, 0, 0, 0, 0}));
    EXPECT_EQ(sent(commands::actuation(2, 0x20)), (Bytes{0x00, 0x02, 0x20, 0, 0, 0, 0}));
    // Raw values round to the nearest tenth: 819 / 1638 is 0.5 and becomes 1, 2457 / 1638 is 1.5
    // and becomes 2. Anything that rounds to 0, such as 818, is no setting at all and decodes to
    // nothing.
    const std::pair<int, std::optional<int>> cases[] = {
        {0, std::nullopt}, {818, std::nullopt}, {819, 1},   {2457, 2},
        {24570, 15},       {65520, 40},         {65535, 40}};
    for (auto [value, tenths] : cases) {
        SCOPED_TRACE(value);
        const auto hi = static_cast<std::uint8_t>(value >> 8);
        const auto lo = static_cast<std::uint8_t>(value & 0xFF);
        // 0xAA and 0xBB fill the first pair with noise. The expected tenths still come out, so
        // decode must take the value from the second pair.
        EXPECT_EQ(command.decode(replyArguments({0x00, 0x01, 0x1F, 0xAA, 0xBB, hi, lo})), tenths);
    }
}

TEST(KeyboardCommands, SwitchesAndLayout) {
    const auto read = commands::continuousRapidTrigger(2);
    EXPECT_EQ(read.commandID, 0xA0);
    EXPECT_EQ(read.dataSize, 0x02);
    EXPECT_EQ(read.echoedArguments, 1);
    EXPECT_EQ(sent(read), (Bytes{0x02, 0x00}));
    EXPECT_EQ(read.decode(replyArguments({0x02, 0x00})), false);
    EXPECT_EQ(read.decode(replyArguments({0x02, 0x01})), true);
    // The switch byte has to be 0 or 1; another value is refused instead of being read as true.
    EXPECT_EQ(read.decode(replyArguments({0x02, 0x02})), std::nullopt);

    const auto write = commands::setContinuousRapidTrigger(3, true);
    EXPECT_EQ(write.commandID, 0x20);
    EXPECT_EQ(sent(write), (Bytes{0x03, 0x01}));
    EXPECT_EQ(sent(commands::setContinuousRapidTrigger(3, false)), (Bytes{0x03, 0x00}));

    const auto layout = commands::keyboardLayout();
    EXPECT_EQ(layout.commandClass, 0x00);
    EXPECT_EQ(layout.commandID, 0x86);
    EXPECT_EQ(layout.dataSize, 0x02);
    EXPECT_EQ(layout.decode(replyArguments({0x07, 0x01})), 0x07);
}

TEST(TravelBatch, BatchesOfTheKeyboard) {
    const auto actuation = TravelBatch::all(Kind::actuation);
    // A record takes 5 bytes behind a 2-byte header, so 15 keys make 77 bytes. The 89 keys split
    // into five batches of 15 and a last one of 14.
    EXPECT_EQ(sizes(actuation), (std::vector<std::size_t>{15, 15, 15, 15, 15, 14}));
    EXPECT_EQ(firstKeys(actuation), (std::vector<KeyID>{0x6E, 0x7E, 0x10, 0x1F, 0x2E, 0x3E}));
    const auto actuationFull = TravelBatch::all(Kind::actuation, keypad());
    // Keypad keys start a batch of their own rather than topping up the sixth from 14 to 15. The
    // batches of the common keys, and the region names built from their first keys, therefore stay
    // the same with or without a keypad.
    EXPECT_EQ(sizes(actuationFull), (std::vector<std::size_t>{15, 15, 15, 15, 15, 14, 15, 2}));
    EXPECT_EQ(actuationFull[6].keys.front(), 0x5A);

    const auto rapid = TravelBatch::all(Kind::rapidTrigger);
    // Rapid trigger records take 6 bytes, so 13 keys make 2 + 13 * 6 = 80 bytes, and 89 keys leave
    // 11 for the seventh batch.
    EXPECT_EQ(sizes(rapid), (std::vector<std::size_t>{13, 13, 13, 13, 13, 13, 11}));
    EXPECT_EQ(firstKeys(rapid), (std::vector<KeyID>{0x6E, 0x7C, 0x0B, 0x19, 0x26, 0x33, 0x81}));
    EXPECT_EQ(sizes(TravelBatch::all(Kind::rapidTrigger, keypad())),
              (std::vector<std::size_t>{13, 13, 13, 13, 13, 13, 11, 13, 4}));

    // A region name joins the kind, the profile and the batch's first key in lower-case hex
    // without padding, so key 0x0B ends the name as "b". Changing the batch size would change
    // these names.
    EXPECT_EQ(actuation[0].region(1), "actuation.1.6e");
    EXPECT_EQ(rapid[2].region(2), "rapidTrigger.2.b");
    EXPECT_EQ(toText(Kind::rapidTrigger), "rapidTrigger");
}

TEST(TravelBatch, ReadAndWriteFrames) {
    const auto rapid = TravelBatch::all(Kind::rapidTrigger)[0];
    const auto read = rapid.read(1);
    EXPECT_EQ(read.commandClass, 0x02);
    EXPECT_EQ(read.commandID, 0x9A);
    EXPECT_EQ(read.dataSize, 80);
    EXPECT_EQ(read.echoedArguments, 3);
    const Bytes args = sent(read);
    // The request names its keys and leaves the values zero. With 6-byte records the second key,
    // 0x70, lands at 2 + 6 = 8.
    EXPECT_EQ(Bytes(args.begin(), args.begin() + 9),
              (Bytes{0x00, 0x01, 0x6E, 0, 0, 0, 0, 0, 0x70}));

    const auto actuation = TravelBatch::all(Kind::actuation)[0];
    EXPECT_EQ(actuation.read(1).dataSize, 77);
    EXPECT_EQ(actuation.read(1).commandID, 0x99);

    // The records sit behind 0x00 and the profile, up to the request's data size.
    Report::Arguments reply{};
    reply[1] = 0x01;
    for (std::size_t i = 0; i < 15; ++i)
        reply[2 + 5 * i] = actuation.keys[i];
    // Index 77 is the first byte past the 77 that were asked for. It must not reach the records,
    // which hold 77 - 2 = 75 bytes.
    reply[77] = 0xEE;  // beyond the data size
    const auto records = actuation.read(1).decode(reply);
    ASSERT_TRUE(records);
    EXPECT_EQ(records->size(), 75u);
    EXPECT_TRUE(actuation.isValid(*records));

    // 0x99 is not in this batch and is passed over without an error, so a caller can give one key
    // list to several batches. 0x70 is the second key, so its record fills bytes 5 to 9.
    const Bytes written = actuation.replacing({0x70, 0x99}, KeyTravel::actuation(15), *records);
    EXPECT_EQ(Bytes(written.begin() + 5, written.begin() + 10),
              (Bytes{0x70, 0x59, 0x94, 0x5F, 0xFA}));
    // Keys that were not named keep the bytes that were read. This is why a write starts from the
    // records of a read.
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 5),
              Bytes(records->begin(), records->begin() + 5));
    const auto write = actuation.write(1, written);
    EXPECT_EQ(write.commandID, 0x19);
    EXPECT_EQ(write.dataSize, 77);
    // The 2-byte header comes in front of the records again, which moves the second key from 5 to
    // 7.
    EXPECT_EQ(sent(write)[7], 0x70);
    EXPECT_EQ(rapid.write(2, Bytes(78, 0)).commandID, 0x1A);
}

TEST(TravelBatch, Validity) {
    const TravelBatch batch{Kind::rapidTrigger, {0x01, 0x02}};
    // Two records of 6 bytes, each led by its key, in the same order as the batch's keys. isValid
    // wants the exact length and these keys at offsets 0 and 6.
    const Bytes good{0x01, 1, 0, 0, 0, 0, 0x02, 0, 0, 0, 0, 0};
    EXPECT_TRUE(batch.isValid(good));
    EXPECT_FALSE(batch.isValid(Bytes(good.begin(), good.end() - 1)));
    Bytes otherKey = good;
    otherKey[6] = 0x03;
    EXPECT_FALSE(batch.isValid(otherKey));
    EXPECT_FALSE(batch.isValid(Bytes{}));

    // A rapid trigger value has 5 bytes, so 4 are refused. The next line has the right length but
    // records of another key, which stops the program as well.
    EXPECT_DEATH((void)batch.replacing({0x01}, Bytes{1, 2, 3, 4}, good), "wrong length");
    EXPECT_DEATH((void)batch.replacing({0x01}, Bytes{1, 2, 3, 4, 5}, otherKey), "fit");
    // 2 + 16 * 5 = 82 bytes, which is over the 80 that a full rapid trigger batch takes.
    const TravelBatch tooLarge{Kind::actuation, std::vector<KeyID>(16, 0x01)};
    EXPECT_DEATH((void)tooLarge.read(1), "larger than a report");
}

TEST(KeyTravel, RapidTriggerEncoding) {
    EXPECT_EQ(KeyTravel::rapidTrigger(RapidTrigger(true, 3)),
              (Bytes{0x01, 0x13, 0x32, 0x13, 0x32}));
    // The third argument leaves the bytes unchanged: both pairs carry 3 * 1638 = 4914 = 0x1332.
    EXPECT_EQ(KeyTravel::rapidTrigger(RapidTrigger(true, 3, 7)),
              (Bytes{0x01, 0x13, 0x32, 0x13, 0x32}));
    EXPECT_EQ(KeyTravel::rapidTrigger(RapidTrigger(false, 1)),
              (Bytes{0x00, 0x06, 0x66, 0x06, 0x66}));
}

TEST(KeyboardCommands, RapidTriggerReplies) {
    const auto read = commands::rapidTrigger(1);
    EXPECT_EQ(read.commandID, 0x9A);
    EXPECT_EQ(read.dataSize, 0x08);
    EXPECT_EQ(read.echoedArguments, 3);
    EXPECT_EQ(sent(read), (Bytes{0x00, 0x01, 0x1F, 0, 0, 0, 0, 0}));
    // The last pair is zero and the result is still 3, so decode reads the first pair, the reverse
    // of the actuation reply.
    EXPECT_EQ(read.decode(replyArguments({0x00, 0x01, 0x1F, 0x01, 0x13, 0x32, 0x00, 0x00})),
              RapidTrigger(true, 3));
    EXPECT_EQ(read.decode(replyArguments({0x00, 0x01, 0x1F, 0x00, 0x06, 0x66})),
              RapidTrigger(false, 1));
    EXPECT_EQ(read.decode(replyArguments({0x00, 0x01, 0x1F, 0x02, 0x06, 0x66})), std::nullopt);
}

TEST(KeyboardCommands, SnapTap) {
    const auto read = commands::snapTap(1);
    EXPECT_EQ(read.commandID, 0xA1);
    EXPECT_EQ(read.dataSize, 0x04);
    EXPECT_EQ(read.echoedArguments, 1);
    const auto decode = [&](const Bytes& b) { return read.decode(replyArguments(b)); };
    // The bytes are the profile, the switch and the two keys.
    EXPECT_EQ(decode({0x01, 0x01, 0x1F, 0x21}), SnapTap::make(true, std::vector{0x1F, 0x21}));
    // Two zero keys mean that no pair is stored, which is accepted only while the switch is off.
    // The refused replies below are on without a pair, a key paired with itself, half a pair and a
    // switch byte of 2.
    EXPECT_EQ(decode({0x01, 0x00, 0x00, 0x00}), SnapTap::make(false, std::nullopt));
    EXPECT_EQ(decode({0x01, 0x00, 0x1F, 0x21}), SnapTap::make(false, std::vector{0x1F, 0x21}));
    EXPECT_EQ(decode({0x01, 0x01, 0x00, 0x00}), std::nullopt);
    EXPECT_EQ(decode({0x01, 0x01, 0x1F, 0x1F}), std::nullopt);
    EXPECT_EQ(decode({0x01, 0x01, 0x1F, 0x00}), std::nullopt);
    EXPECT_EQ(decode({0x01, 0x02, 0x1F, 0x21}), std::nullopt);

    const auto off = commands::setSnapTap(1, *SnapTap::make(false, std::nullopt));
    EXPECT_EQ(off.commandID, 0x21);
    EXPECT_EQ(off.dataSize, 0x04);
    EXPECT_EQ(sent(off), (Bytes{0x01, 0x00, 0x00, 0x00}));
    EXPECT_EQ(sent(commands::setSnapTap(2, *SnapTap::make(true, std::vector{0x1F, 0x21}))),
              (Bytes{0x02, 0x01, 0x1F, 0x21}));
    // A key number above one byte is clamped to 0xFF; cutting 300 = 0x12C to its low byte would
    // have named key 0x2C instead.
    EXPECT_EQ(sent(commands::setSnapTap(2, *SnapTap::make(true, std::vector{300, 0x21}))),
              (Bytes{0x02, 0x01, 0xFF, 0x21}));
}

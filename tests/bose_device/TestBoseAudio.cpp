// The audio settings and the Bluetooth name of the Bose headphones against the headset emulator:
// what each reply reads as, and the exact bytes each change writes.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "BoseBench.h"
#include "bose_device/BoseHeadphones.h"

using namespace cobaltine;
using namespace cobaltine::bose;
using namespace cobaltine::testing;

namespace {

// Builds the expected label map from a name table: the index in names is the level, so keys 0 to 3
// pair with the label of that entry.
std::map<int, ChoiceLabel> boseAudioLevelLabels(const std::array<NamedLevel, 4>& names) {
    std::map<int, ChoiceLabel> labels;
    for (int level = 0; level < 4; ++level)
        labels.emplace(level, ChoiceLabel::level(names[static_cast<std::size_t>(level)]));
    return labels;
}

// A setting's payload replaced by other bytes: [block, function] and the reply.
struct BoseAudioReply {
    std::uint8_t block;
    std::uint8_t function;
    Bytes payload;
};

}  // namespace

// Each case reads audioState() from a fresh emulator with at most one reply replaced, so the
// settings that come from other functions have to stay as they were beside the altered one.
TEST(BoseAudio, ReadsTheLevelsAndPrompts) {
    const auto level = [](int value, std::vector<int> options) {
        return Adjustable(value, std::move(options), Adjustable::Unit::level);
    };
    // A level without a list of options, expected when the reply has no mask or when its mask does
    // not offer the current level.
    const auto readOnly = [](int value) {
        return Adjustable::unbounded(value, Adjustable::Unit::level);
    };
    struct Case {
        std::string name;
        // Empty keeps the emulator's own replies.
        std::optional<BoseAudioReply> reply;
        // The full expected map. A setting that has to be left out is absent here, because the
        // comparison covers the keys as well as the values.
        std::map<AudioSetting, Adjustable> settings;
    };
    // Byte 0 of the prompts reply carries the on flag in bit 5 and the language in bits 0 to 4: 21
    // is on with language 1, 3F is on with language 31, and 01 is off with language 1.
    const auto prompts = Adjustable::toggle(true, true);
    // The offered levels come as a bit mask behind the value: 0F has bits 0 to 3 set and gives 0,
    // 1, 2, 3. The four mask bytes of the prompts are big-endian, so 00 00 00 07 gives 0, 1, 2 and
    // 80 00 00 01 gives 0 and 31. Sidetone has its level in byte 1 and its mask in byte 2, so one
    // byte alone holds no level at all.
    const std::vector<Case> cases{
        {"the headset's own replies: noise 01 0F, prompts 21 00 00 00 07, sidetone 01 02 0F",
         std::nullopt,
         {{AudioSetting::noiseCancelling, level(1, {0, 1, 2, 3})},
          {AudioSetting::voicePrompts, prompts},
          {AudioSetting::promptLanguage, level(1, {0, 1, 2})},
          {AudioSetting::sidetone, level(2, {0, 1, 2, 3})}}},
        {"noise 02 without a mask is read-only",
         BoseAudioReply{1, 6, {0x02}},
         {{AudioSetting::noiseCancelling, readOnly(2)},
          {AudioSetting::voicePrompts, prompts},
          {AudioSetting::promptLanguage, level(1, {0, 1, 2})},
          {AudioSetting::sidetone, level(2, {0, 1, 2, 3})}}},
        {"noise level 3 not offered by mask 07 is read-only",
         BoseAudioReply{1, 6, {0x03, 0x07}},
         {{AudioSetting::noiseCancelling, readOnly(3)},
          {AudioSetting::voicePrompts, prompts},
          {AudioSetting::promptLanguage, level(1, {0, 1, 2})},
          {AudioSetting::sidetone, level(2, {0, 1, 2, 3})}}},
        {"prompts of 2 bytes: the language is read-only",
         BoseAudioReply{1, 3, {0x01, 0x07}},
         {{AudioSetting::noiseCancelling, level(1, {0, 1, 2, 3})},
          {AudioSetting::voicePrompts, Adjustable::toggle(false, true)},
          {AudioSetting::promptLanguage, readOnly(1)},
          {AudioSetting::sidetone, level(2, {0, 1, 2, 3})}}},
        {"a language mask reaching code 31",
         BoseAudioReply{1, 3, {0x3F, 0x80, 0x00, 0x00, 0x01}},
         {{AudioSetting::noiseCancelling, level(1, {0, 1, 2, 3})},
          {AudioSetting::voicePrompts, prompts},
          {AudioSetting::promptLanguage, level(31, {0, 31})},
          {AudioSetting::sidetone, level(2, {0, 1, 2, 3})}}},
        {"a 1-byte sidetone reply leaves the sidetone out",
         BoseAudioReply{1, 11, {0x01}},
         {{AudioSetting::noiseCancelling, level(1, {0, 1, 2, 3})},
          {AudioSetting::voicePrompts, prompts},
          {AudioSetting::promptLanguage, level(1, {0, 1, 2})}}},
        {"sidetone 01 02 without a mask is read-only",
         BoseAudioReply{1, 11, {0x01, 0x02}},
         {{AudioSetting::noiseCancelling, level(1, {0, 1, 2, 3})},
          {AudioSetting::voicePrompts, prompts},
          {AudioSetting::promptLanguage, level(1, {0, 1, 2})},
          {AudioSetting::sidetone, readOnly(2)}}},
    };
    for (const auto& c : cases) {
        BoseBench bench;
        if (c.reply) bench.headset->setReply(c.reply->block, c.reply->function, c.reply->payload);
        auto device = bench.headphones();
        const auto state = bench.run([&] { return device->audioState(); });
        ASSERT_TRUE(state) << c.name;
        EXPECT_EQ(state->settings, c.settings) << c.name;
        // The labels list every name whether or not the level can be changed.
        EXPECT_EQ(state->labels.at(AudioSetting::noiseCancelling),
                  boseAudioLevelLabels(Bmap::noiseLevels))
            << c.name;
        // The count stays 23 even where the mask offers two languages or the current code is 31,
        // which shows that the list does not depend on the reply.
        const auto& languages = state->labels.at(AudioSetting::promptLanguage);
        EXPECT_EQ(languages.size(), 23U) << c.name;
        EXPECT_EQ(languages.at(1), ChoiceLabel::language("en-US")) << c.name;
        EXPECT_EQ(languages.at(22), ChoiceLabel::language("hi")) << c.name;
        // A sidetone reply too short to hold a level takes the label entry away together with the
        // setting, so code that looks up labels must allow for an absent key.
        if (c.settings.contains(AudioSetting::sidetone)) {
            EXPECT_EQ(state->labels.at(AudioSetting::sidetone),
                      boseAudioLevelLabels(Bmap::sidetoneLevels))
                << c.name;
        } else {
            EXPECT_FALSE(state->labels.contains(AudioSetting::sidetone)) << c.name;
        }
    }
}

// Error codes 3 and 4 let audioState() succeed without the settings read from that function. Code
// 5 makes the whole read fail, even though the other functions still answer.
TEST(BoseAudio, MissingFunctionsAreLeftOutAndOtherFailuresFail) {
    {
        BoseBench bench;
        bench.headset->setError(1, 6, 4);
        bench.headset->setError(1, 3, 3);
        auto device = bench.headphones();
        const auto state = bench.run([&] { return device->audioState(); });
        ASSERT_TRUE(state);
        // Two refused functions remove three settings, since voicePrompts and promptLanguage are
        // both read from function 3.
        EXPECT_EQ(state->settings.size(), 1U);
        EXPECT_TRUE(state->settings.contains(AudioSetting::sidetone));
        // A setting that was left out cannot be changed either: the call ends with invalidValue,
        // and the empty write list shows that nothing went out.
        EXPECT_EQ(bench.run([&] { return device->setAudio(AudioSetting::noiseCancelling, 1); }),
                  fail(PeripheralError::invalidValue));
        EXPECT_TRUE(bench.writes().empty());
    }
    {
        BoseBench bench;
        bench.headset->setError(1, 11, 5);
        auto device = bench.headphones();
        EXPECT_EQ(bench.run([&] { return device->audioState(); }),
                  fail(PeripheralError::failure));
    }
}

TEST(BoseAudio, WritesTheExactBytes) {
    struct Case {
        std::string name;
        AudioSetting setting;
        int value;
        Status expected;
        // The expected frames in sending order: block, function, operator 02, payload length,
        // payload. An empty list means that nothing may be written.
        std::vector<Bytes> writes;
    };
    // Prompts 61 00 00 00 07: on, language 1, bit 6 set; languages 0-2 offered.
    const std::vector<Case> cases{
        {"language 2 keeps bits 5-7", AudioSetting::promptLanguage, 2, ok(),
         {{0x01, 0x03, 0x02, 0x01, 0x62}}},
        {"prompts off keeps bit 6 and the language", AudioSetting::voicePrompts, 0, ok(),
         {{0x01, 0x03, 0x02, 0x01, 0x41}}},
        {"language 5 is not offered", AudioSetting::promptLanguage, 5,
         fail(PeripheralError::invalidValue), {}},
        {"noise level 3", AudioSetting::noiseCancelling, 3, ok(), {{0x01, 0x06, 0x02, 0x01, 0x03}}},
        {"noise level 5 is not offered", AudioSetting::noiseCancelling, 5,
         fail(PeripheralError::invalidValue), {}},
        {"sidetone 3 writes byte 0 back", AudioSetting::sidetone, 3, ok(),
         {{0x01, 0x0B, 0x02, 0x02, 0x01, 0x03}}},
    };
    for (const auto& c : cases) {
        BoseHeadsetEmulator::State state;
        // With the default 21, bit 6 is clear, and a write that dropped it would go unnoticed.
        state.prompts = 0x61;
        BoseBench bench(state);
        auto device = bench.headphones();
        EXPECT_EQ(bench.run([&] { return device->setAudio(c.setting, c.value); }), c.expected)
            << c.name;
        EXPECT_EQ(bench.writes(), c.writes) << c.name;
    }
}

TEST(BoseAudio, AReadOnlyLevelAndAClampedOneAreNotWritten) {
    {
        BoseBench bench;
        bench.headset->setReply(1, 6, Bytes{0x02});
        auto device = bench.headphones();
        // Level 2 is already the current one, yet it is refused: without a mask no level counts as
        // offered, so not even an unchanged value is sent.
        EXPECT_EQ(bench.run([&] { return device->setAudio(AudioSetting::noiseCancelling, 2); }),
                  fail(PeripheralError::invalidValue));
        EXPECT_TRUE(bench.writes().empty());
    }
    {
        // Stored clamped to 1: the read-back shows another level.
        BoseBench bench;
        bench.headset->setClampsTo(1);
        auto device = bench.headphones();
        EXPECT_EQ(bench.run([&] { return device->setAudio(AudioSetting::sidetone, 3); }),
                  fail(PeripheralError::unverified));
        // The clamped level stays in the headset: after unverified, the earlier level 2 is not
        // restored.
        EXPECT_EQ(bench.headset->state().sidetone, 1);
    }
}

TEST(BoseName, ReadsTheNameAndItsLimit) {
    BoseBench bench;
    // Byte 0 is not part of the name; the text starts at byte 1, where 42 6F 62 is "Bob".
    bench.headset->setReply(1, 2, Bytes{0x00, 0x42, 0x6F, 0x62});
    auto device = bench.headphones();
    const auto name = bench.run([&] { return device->deviceName(); });
    ASSERT_TRUE(name);
    EXPECT_EQ(*name, std::optional<EditableName>(EditableName("Bob", 31)));

    BoseBench absent;
    absent.headset->setError(1, 2, 4);
    auto without = absent.headphones();
    const auto none = absent.run([&] { return without->deviceName(); });
    ASSERT_TRUE(none);
    // A refused name function is a successful read with no name, so a caller has to check both the
    // result and the optional inside it.
    EXPECT_EQ(*none, std::nullopt);
    EXPECT_EQ(absent.run([&] { return without->setDeviceName("Bob"); }),
              fail(PeripheralError::invalidValue));
    EXPECT_TRUE(absent.writes().empty());
}

TEST(BoseName, WritesANewNameAndRefusesBadOnes) {
    struct Case {
        std::string name;
        Status expected;
        std::vector<Bytes> writes;
    };
    // The length byte counts UTF-8 bytes, not characters: the first name has four characters but
    // five bytes, hence 05. A name of 31 bytes, length 1F, is the longest accepted; 32 bytes, an
    // empty name and a control character are refused before any write.
    const std::vector<Case> cases{
        {"Caf\xC3\xA9", ok(), {{0x01, 0x02, 0x02, 0x05, 0x43, 0x61, 0x66, 0xC3, 0xA9}}},
        {std::string(31, 'x'), ok(), {[] {
             Bytes request{0x01, 0x02, 0x02, 0x1F};
             request.insert(request.end(), 31, 'x');
             return request;
         }()}},
        {std::string(32, 'x'), fail(PeripheralError::invalidValue), {}},
        {"", fail(PeripheralError::invalidValue), {}},
        {"Bo\tb", fail(PeripheralError::invalidValue), {}},
    };
    for (const auto& c : cases) {
        BoseBench bench;
        auto device = bench.headphones();
        EXPECT_EQ(bench.run([&] { return device->setDeviceName(c.name); }), c.expected) << c.name;
        EXPECT_EQ(bench.writes(), c.writes) << c.name;
        // Refused names skip this check, because the empty write list already shows that the
        // stored name was left alone.
        if (c.expected) {
            EXPECT_EQ(bench.headset->state().name, c.name);
        }
    }
}

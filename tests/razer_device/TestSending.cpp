// probe, send, write and resend against an emulated mouse: discovery keys, reading notes,
// verified writes and re-writes of the current value.
#include <gtest/gtest.h>

#include "razer_protocol/GeneralCommands.h"
#include "razer_protocol/PointerCommands.h"
#include "tests/razer_device/ChannelFixtures.h"

namespace cobaltine::razer {
namespace {

using testing::EmulatedChannel;
using Faults = RazerEmulator::Faults;
using Answer = RazerEmulator::Answer;

// Each test drives a channel against an emulated or scripted device, often with an injected answer
// for a chosen command. It then compares the returned value or error with what the device logged
// and with the discovered keys and reading notes the channel keeps. Those keys, notes and the
// current store persist between calls on one channel, so the order of calls inside a test matters.
// Every test, and each table case, builds a fresh channel so that none of this carries over.
constexpr RazerEmulator::CommandID dpiRead{0x04, 0x85};

// Profile 2 is active because a new channel addresses store 1 until pointerSettings() runs, so
// tests can tell the store in use from the starting one.
RazerEmulator::Model secondProfileActive() {
    auto model = RazerEmulator::Model::nagaV3ProWired();
    model.storedProfiles = {1, 2};
    model.activeProfile = 2;
    return model;
}

TEST(Sending, AProbeRefusedOnFirstContactIsNotRemembered) {
    EmulatedChannel mouse(RazerEmulator::Model::nagaV3ProWired());
    mouse.device->setFaults({.answers = {{dpiRead, Answer{0x03, RazerEmulator::always}}}});
    // A refused first probe is a success holding no value, not an error, so value() is valid here.
    EXPECT_EQ(mouse.channel.probe(commands::dpi()).value(), std::nullopt);
    EXPECT_EQ(mouse.channel.probe(commands::dpi()).value(), std::nullopt);
    EXPECT_EQ(mouse.requestsOf(0x04, 0x85), 2);  // one send each
    EXPECT_TRUE(mouse.channel.discovered().empty());
    EXPECT_TRUE(mouse.channel.readings().lines().empty());
}

TEST(Sending, AnAnsweredProbeIsSentPlainlyInEveryStore) {
    EmulatedChannel mouse(secondProfileActive());
    // This must succeed before the faults are set: the first answer is what makes the command
    // known.
    ASSERT_EQ(mouse.channel.probe(commands::dpi()).value(), (std::vector<int>{1600, 1600}));
    ASSERT_TRUE(mouse.channel.pointerSettings().has_value());  // moves the store to profile 2
    ASSERT_EQ(mouse.channel.store(), 2);
    // The key ends in 01 although the store is now 2. The same entry still makes the command count
    // as known in store 2, as the failing probe below shows.
    EXPECT_EQ(mouse.channel.discovered().count(Bytes{0x04, 0x85, 0x01}), 1u);

    // Known now: a refusal is retried, fails, and is noted.
    mouse.device->setFaults({.answers = {{dpiRead, Answer{0x03, RazerEmulator::always}}}});
    // The earlier calls have already sent DPI reads, so only the difference is checked: three
    // sends for one refused probe.
    const int before = mouse.requestsOf(0x04, 0x85);
    EXPECT_EQ(mouse.channel.probe(commands::dpi()).error(), PeripheralError::failure);
    EXPECT_EQ(mouse.requestsOf(0x04, 0x85) - before, 3);
    EXPECT_EQ(mouse.device->requests().back().arguments[0], 0x02);
    // Three refused sends leave one line. It reads class 04, command 85, size 07 and seven
    // argument bytes, then the reply's status, and after the bar the reply's own size and
    // arguments.
    EXPECT_EQ(mouse.channel.readings().lines(),
              std::vector<std::string>{"note 04 85 07 02 00 00 00 00 00 00 -> status 03 | 07 02 "
                                       "00 00 00 00 00 00"});
}

TEST(Sending, FailedReadingsLeaveExactNotes) {
    struct Case {
        std::string name;
        RazerEmulator::CommandID command;
        std::function<Status(Channel&)> read;
        std::string note;
    };
    // Commands decode to different value types, so this wrapper drops the value and keeps only the
    // error, letting them share one table. The command is captured by copy because the temporary
    // it came from is gone when the case runs.
    auto sendOf = [](auto command) {
        return [command](Channel& channel) -> Status {
            if (auto value = channel.send(command); !value) return fail(value.error());
            return ok();
        };
    };
    // The serial number's note ends at the status with no bar, so no reply bytes reach the notes
    // even when the read fails.
    const std::vector<Case> cases{
        {"the DPI read refused in store 1", dpiRead, sendOf(commands::dpi()),
         "note 04 85 07 01 00 00 00 00 00 00 -> status 03 | 07 01 00 00 00 00 00 00"},
        {"the serial number's reply stays hidden",
         {0x00, 0x82},
         sendOf(commands::serialNumber()),
         "note 00 82 16 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 -> "
         "status 03"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatedChannel mouse(RazerEmulator::Model::nagaV3ProWired());
        mouse.device->setFaults({.answers = {{c.command, Answer{0x03, RazerEmulator::always}}}});
        EXPECT_EQ(c.read(mouse.channel), fail(PeripheralError::failure));
        EXPECT_EQ(mouse.channel.readings().lines(), std::vector<std::string>{c.note});
    }
}

TEST(Sending, AnUndecodableReplyIsUnparsedForSendAndNothingForProbe) {
    auto model = RazerEmulator::Model::nagaV3ProReceiver();
    model.indicators = {0x01, 0x05, 0x02};  // 0x05 is no indicator mode
    EmulatedChannel receiver(model);
    // For a probe, a reply that cannot be decoded counts as no answer: no error, no note and no
    // discovered key.
    EXPECT_EQ(receiver.channel.probe(commands::indicators()).value(), std::nullopt);
    EXPECT_TRUE(receiver.channel.readings().lines().empty());
    EXPECT_TRUE(receiver.channel.discovered().empty());

    // The same reply is an error for send, which also notes it. The bytes after the bar are the
    // size 03 and the three modes 01 05 02.
    EXPECT_EQ(receiver.channel.send(commands::indicators()).error(),
              PeripheralError::invalidResponse);
    EXPECT_EQ(receiver.channel.readings().lines(),
              std::vector<std::string>{"note 07 95 03 00 00 00 -> unparsed | 03 01 05 02"});

    auto unreadable = RazerEmulator::Model::nagaV3ProReceiver();
    unreadable.serial = "AB\x7F";
    EmulatedChannel hidden(unreadable);
    EXPECT_EQ(hidden.channel.send(commands::serialNumber()).error(),
              PeripheralError::invalidResponse);
    // The reply stays out of the note for a decoding failure too. at(0) throws if no note was
    // written, so a missing note fails the test.
    EXPECT_EQ(hidden.channel.readings().lines().at(0).find('|'), std::string::npos);
}

// A device may declare 255 data bytes; the note takes the 80 the report holds.
TEST(Sending, AnUnparsedNoteTakesAtMostTheReportsArguments) {
    testing::ScriptedChannel scripted(
        [](const Report&) { return std::vector{testing::Poll::with(0x02, 0xFF)}; });
    scripted.transport->respond([](ByteView sent) {
        // Starting from a copy of the request keeps its other fields, so only the status, size and
        // arguments differ.
        Report answer = *Report::make(sent);
        answer.status = 0x02;
        answer.dataSize = 0xFF;
        answer.arguments.fill(0x09);  // profile 9 is no profile: the decoder rejects it
        return std::vector<Bytes>{answer.bytes()};
    });
    EXPECT_EQ(scripted.channel.send(commands::activeProfile()).error(),
              PeripheralError::invalidResponse);
    const auto lines = scripted.channel.readings().lines();
    ASSERT_EQ(lines.size(), 1u);
    // The text after the bar is cut at 40 bytes, the size FF and 39 arguments, and the ellipsis
    // stands for the rest.
    EXPECT_EQ(lines[0], "note 05 84 0A 00 00 00 00 00 00 00 00 00 00 -> unparsed | FF " +
                            ReadingNotes::hex(Bytes(39, 0x09)) + " \u2026");
}

TEST(Sending, ASuccessClearsTheNoteOfTheSameRequest) {
    EmulatedChannel mouse(RazerEmulator::Model::nagaV3ProWired());
    // Three refusals are exactly what the attempts of one send use up, so the second send gets the
    // real answer.
    mouse.device->setFaults({.answers = {{dpiRead, Answer{0x03, 3}}}});
    EXPECT_EQ(mouse.channel.send(commands::dpi()).error(), PeripheralError::failure);
    EXPECT_EQ(mouse.channel.readings().lines().size(), 1u);
    EXPECT_TRUE(mouse.channel.send(commands::dpi()).has_value());
    EXPECT_TRUE(mouse.channel.readings().lines().empty());
}

TEST(Sending, AWriteStopsAtItsFirstError) {
    EmulatedChannel mouse(RazerEmulator::Model::nagaV3ProWired());
    mouse.device->setFaults(
        {.answers = {{RazerEmulator::CommandID{0x04, 0x05}, Answer{0x01, RazerEmulator::always}}}});
    const DPIStages stages(1, {DPIStages::Stage(1, 800)});
    // Commands go out in list order and the read-back comes last. A busy DPI write therefore
    // leaves both the stages write and the read-back unsent.
    EXPECT_EQ(mouse.channel.write({commands::setDPI(800, 800), commands::setDPIStages(stages)},
                                  commands::dpi(), std::vector<int>{800, 800}),
              fail(PeripheralError::busy));
    EXPECT_EQ(mouse.requestsOf(0x04, 0x06), 0);
    EXPECT_EQ(mouse.requestsOf(0x04, 0x85), 0);
}

TEST(Sending, AWriteIsVerifiedByReadingBack) {
    struct Case {
        std::string name;
        Faults faults;
        Status result;
        std::vector<int> stored;
    };
    // Unverified does not mean unchanged: in the clamped case 3200 is written, the device keeps
    // 2000, and the read-back differs from the expected value.
    const std::vector<Case> cases{
        {"stored", {}, ok(), {3200, 3200}},
        {"accepted but not stored",
         {.notStored = {RazerEmulator::Setting::dpi}},
         fail(PeripheralError::unverified),
         {1600, 1600}},
        {"clamped",
         {.clamps = {{RazerEmulator::Setting::dpi, 2000}}},
         fail(PeripheralError::unverified),
         {2000, 2000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatedChannel mouse(RazerEmulator::Model::nagaV3ProWired());
        mouse.device->setFaults(c.faults);
        EXPECT_EQ(mouse.channel.write({commands::setDPI(3200, 3200)}, commands::dpi(),
                                      std::vector<int>{3200, 3200}),
                  c.result);
        EXPECT_EQ(mouse.channel.send(commands::dpi()), c.stored);
        // A mismatch is only reported; the write is neither repeated nor undone.
        EXPECT_EQ(mouse.device->writeCount(), 1);
        // The read-back waits once after the write, beside the exchange's own pauses.
        const auto requests = mouse.device->requests();
        // Counting from the end: the send above, the read-back inside write, then the DPI write
        // itself.
        EXPECT_EQ(requests[requests.size() - 3].commandID, 0x05);
    }
}

TEST(Sending, ResendWritesOnlyWhatTheDeviceAlreadyHolds) {
    auto sameDPI = [](const std::vector<int>& v) {
        return std::optional(commands::setDPI(v[0], v[1]));
    };
    // With 1600 read, this builds a write of 1650, which no longer matches the reply.
    auto otherDPI = [](const std::vector<int>& v) {
        return std::optional(commands::setDPI(v[0] + 50, v[1]));
    };
    EmulatedChannel mouse(secondProfileActive());
    ASSERT_TRUE(mouse.channel.pointerSettings().has_value());
    ASSERT_EQ(mouse.channel.store(), 2);  // the reply carries 02 where the write carries 01

    EXPECT_EQ(mouse.channel.resend<std::vector<int>>(commands::dpi(), sameDPI), ok());
    EXPECT_EQ(mouse.device->writeCount(), 1);
    // The last request is a DPI read, so a resend is also verified by reading back.
    EXPECT_EQ(mouse.device->requests().back().commandID, 0x85);

    EXPECT_EQ(mouse.channel.resend<std::vector<int>>(commands::dpi(), otherDPI),
              fail(PeripheralError::notSupported));
    EXPECT_EQ(mouse.device->writeCount(), 1);
    // The resend stopped after its read, before any write.
    EXPECT_EQ(mouse.device->requests().back().commandID, 0x85);

    // A builder that returns nothing declines the write, with the same result as a mismatch.
    EXPECT_EQ(mouse.channel.resend<std::vector<int>>(
                  commands::dpi(), [](const std::vector<int>&) { return std::nullopt; }),
              fail(PeripheralError::notSupported));
    EmulatedChannel keyboard(RazerEmulator::Model::highFrequencyKeyboard());
    // The builder here is the one accepted above, so the refusal comes from the device, and again
    // nothing is written.
    EXPECT_EQ(keyboard.channel.resend<std::vector<int>>(commands::dpi(), sameDPI),
              fail(PeripheralError::notSupported));
    EXPECT_EQ(keyboard.device->writeCount(), 0);
}

}  // namespace
}  // namespace cobaltine::razer

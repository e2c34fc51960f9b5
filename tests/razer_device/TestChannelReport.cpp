// The channel's diagnostic report: the summary, the fixed requests with their raw replies, the
// polling slot, travel and lighting lines, and the button table; how failures read; a device
// that never answers; and a report cancelled in the middle of its table.
#include <algorithm>
#include <stop_token>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "peripherals/contract/JobCancellation.h"
#include "razer_protocol/ButtonCommands.h"
#include "tests/razer_device/ChannelFixtures.h"

namespace cobaltine::razer {
namespace {

using testing::EmulatedChannel;
using testing::Poll;
using testing::ScriptedChannel;
using Model = RazerEmulator::Model;
using Lines = std::vector<std::string>;

// The 32 fixed requests with profile 1, as the report writes them.
const Lines fixedRequests{
    "00 81 02",    "00 84 02",    "00 85 01",       "00 86 02",    "00 87 03",       "05 80 0A",
    "05 81 0A",    "05 84 0A",    "05 8A 0A",       "07 80 02",    "07 84 02",       "07 83 02",
    "07 81 01",    "07 95 03",    "04 85 07 00",    "04 86 26 01", "0B 8B 04 00 04", "02 94 02 01",
    "02 96 02 01", "02 97 02 01", "03 80 03 01 08", "0F 80 32",    "02 84 28",       "02 A0 02 01",
    "02 A1 04 01", "02 A8 02 01", "02 9F 02 01",    "06 80 02",    "06 8E 0E",       "06 86 0C",
    "0F 81 0A 00", "0F 81 0A 05",
};

// The request part of a line.
std::string requestOf(const std::string& line) {
    return line.substr(0, line.find(" -> "));
}

Lines requestsOf(const Lines& lines, std::size_t from, std::size_t count) {
    Lines requests;
    for (std::size_t i = from; i < from + count && i < lines.size(); ++i)
        requests.push_back(requestOf(lines[i]));
    return requests;
}

// Where the table line is: after the summary, the fixed lines, the polling slot, the travel
// lines and 14 lighting lines.
std::size_t tableLine(const Lines& lines) {
    const auto found = std::ranges::find_if(
        lines, [](const std::string& line) { return line.starts_with("table "); });
    return static_cast<std::size_t>(found - lines.begin());
}

Lines lightingRequests() {
    Lines requests;
    for (const char* zone : {"00", "01", "04", "05", "0A", "10", "11"}) {
        requests.push_back(std::string("0F 84 03 01 ") + zone);
        requests.push_back(std::string("0F 82 0C 01 ") + zone);
    }
    return requests;
}

// The fixed lines: the answered ones as given, every other one an unknown command (05).
Lines fixedLines(const Lines& answered) {
    Lines lines;
    for (const std::string& request : fixedRequests) {
        const auto found = std::ranges::find_if(
            answered, [&](const std::string& line) { return requestOf(line) == request; });
        lines.push_back(found != answered.end() ? *found : request + " -> 05");
    }
    return lines;
}

TEST(ChannelReport, AMouseAndAKeyboardGiveTheSurveyInOrder) {
    struct Case {
        std::string name;
        Model model;
        Lines summary;
        Lines answered;  // the fixed requests the device knows
        std::string polling;
    };
    const std::vector<Case> cases{
        {"mouse",
         Model::nagaV3ProWired(),
         {"transaction 1F", "keyboard false", "profile 1"},
         {
             "00 81 02 -> 02 01 05",
             "00 85 01 -> 02 01",
             "05 80 0A -> 02 01 00 00 00 00 00 00 00 00 00",
             "05 81 0A -> 02 05 01 00 00 00 00 00 00 00 00",
             "05 84 0A -> 02 01 00 00 00 00 00 00 00 00 00",
             "07 80 02 -> 02 00 CC",
             "07 84 02 -> 02 00 00",
             "07 83 02 -> 02 01 2C",
             "07 81 01 -> 02 1A",
             "04 85 07 00 -> 02 00 06 40 06 40 00 00",
             "04 86 26 01 -> 02 01 03 04 01 01 90 01 90 00 00 02 03 20 03 20 00 00 03 06 40 06 40 "
             "00 00 04 0C 80 0C 80 00 00 00 00 00 00 00 00 00",
             "0B 8B 04 00 04 -> 02 00 04 01 01",
             "02 84 28 -> 02 21 01 02 03 09 0A 34 35 0B 0C 39 6A 80 0E 04 05 40 41 42 43 44 45 46 "
             "47 48 49 4A 4B 50 51 52 53 54 55 00 00 00 00 00 00",
         },
         "00 C0 01 -> 05"},
        {"keyboard",
         Model::analogKeyboard(),
         {"transaction 1F", "keyboard true", "profile 1"},
         {
             "00 81 02 -> 02 01 05",
             "00 86 02 -> 02 01 00",
             "05 80 0A -> 02 01 00 00 00 00 00 00 00 00 00",
             "05 81 0A -> 02 05 01 00 00 00 00 00 00 00 00",
             "05 84 0A -> 02 01 00 00 00 00 00 00 00 00 00",
             "0F 80 32 -> 02 05 01 00 00 00 04 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
             "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
             "02 A0 02 01 -> 02 01 00",
             "02 A1 04 01 -> 02 01 00 00 00",
         },
         // The slot asks for one byte; the reply's second one is shown too.
         "00 C0 01 -> 02 00 01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatedChannel device(c.model);
        const Lines lines = device.channel.report();
        ASSERT_GT(lines.size(), 3 + 32 + 1 + 2 + 14u);
        EXPECT_EQ(Lines(lines.begin(), lines.begin() + 3), c.summary);
        EXPECT_EQ(Lines(lines.begin() + 3, lines.begin() + 35), fixedLines(c.answered));
        EXPECT_EQ(lines[35], c.polling);
        // One read of the first batch per travel kind, then the lighting of every zone.
        const Lines travel = requestsOf(lines, 36, 2);
        EXPECT_TRUE(travel[0].starts_with("02 99 4D 00 01 6E 00 00 00 00 70 ")) << travel[0];
        EXPECT_TRUE(travel[1].starts_with("02 9A 50 00 01 6E 00 00 00 00 00 70 ")) << travel[1];
        EXPECT_EQ(requestsOf(lines, 38, 14), lightingRequests());
        EXPECT_EQ(tableLine(lines), 38u + 14);
    }
}

TEST(ChannelReport, TheTableKeepsAnsweredAndUnansweredButtonsWithTheirActions) {
    EmulatedChannel mouse(Model::nagaV3ProWired());
    ASSERT_TRUE(mouse.channel.send(commands::setButton(4, 1, ButtonAction::key(2, 4))).has_value());
    // Button 1 does not answer in time; its line stays.
    auto faults = mouse.device->faults();
    faults.answers[{0x02, 0x8C}] = {.status = 0x04, .times = 3};
    mouse.device->setFaults(faults);

    const Lines lines = mouse.channel.report();
    const std::size_t start = tableLine(lines);
    ASSERT_LT(start, lines.size());
    const Lines table(lines.begin() + static_cast<std::ptrdiff_t>(start) + 1, lines.end());
    const std::size_t buttons = mouse.device->model().buttons.size();
    // Buttons the mouse does not have are refused (03) and keys are unknown commands (05).
    EXPECT_EQ(lines[start], fmt::format("table {} entries", buttons));
    ASSERT_EQ(table.size(), buttons);
    EXPECT_EQ(table.front(), "02 8C 0A 01 01 00 -> 04");
    EXPECT_EQ(
        table[3],
        "02 8C 0A 01 04 00 -> 02 01 04 00 02 01 02 04 00 00 00  = key(modifiers: 2, usage: 4)");
    EXPECT_TRUE(table[1].ends_with("  = mouse(right)")) << table[1];
    for (const std::string& line : table) {
        EXPECT_TRUE(line.starts_with("02 8C 0A 01 ")) << line;
        EXPECT_FALSE(line.ends_with("-> 03") || line.ends_with("-> 05")) << line;
    }
}

TEST(ChannelReport, ATableHoldsAtMostTwoReadsPerButtonOfAMouseAndOneOfAKeyboard) {
    for (const auto& [productID, most] : {std::pair{0x00E7, 510}, std::pair{0x02E6, 255}}) {
        SCOPED_TRACE(productID);
        // A device that accepts everything.
        ScriptedChannel device([](const Report&) { return std::vector{Poll::with(0x02)}; },
                               productID);
        const Lines lines = device.channel.report();
        const std::size_t start = tableLine(lines);
        EXPECT_EQ(lines[start], fmt::format("table {} entries", most));
        EXPECT_EQ(lines.size() - start - 1, static_cast<std::size_t>(most));
        EXPECT_EQ(lines.back(),
                  "02 8D 0A 01 FF 00 -> 02 01 FF 00 00 00 00 00 00 00 00  = "
                  "unknown([0, 0, 0, 0, 0, 0, 0])");
    }
}

TEST(ChannelReport, ALongerReplyIsShownUpToEightyBytes) {
    struct Case {
        std::uint8_t declared;
        std::size_t shown;
    };
    for (const Case c : {Case{0x01, 2}, Case{0x05, 5}, Case{0x50, 80}, Case{0xFF, 80}}) {
        SCOPED_TRACE(c.declared);
        ScriptedChannel device([&c](const Report& request) {
            // The firmware read, second of the fixed requests... and every other read.
            return std::vector{Poll::with(
                0x02, request.commandID == 0x81 && request.commandClass == 0x00 ? c.declared : 0)};
        });
        const Lines lines = device.channel.report();
        const std::string& firmware = lines[3];
        ASSERT_TRUE(firmware.starts_with("00 81 02 -> 02")) << firmware;
        const std::string reply = firmware.substr(std::string("00 81 02 -> 02").size());
        EXPECT_EQ(reply.size(), 3 * c.shown) << firmware;
    }
}

TEST(ChannelReport, ASilentDeviceIsAskedForItsTransactionIDOnce) {
    struct Case {
        std::string name;
        Model model;
        RazerEmulator::Faults faults;
        std::string code;
    };
    Model unanswered = Model::nagaV3ProWired();
    unanswered.transactionIDs.clear();
    const std::vector<Case> cases{
        {"no answer in time", unanswered, {}, "04"},
        {"unplugged", Model::nagaV3ProWired(), {.failedSends = RazerEmulator::always}, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatedChannel device(c.model);
        device.device->setFaults(c.faults);
        const Lines lines = device.channel.report();
        EXPECT_EQ(lines.front(), "transaction -");
        EXPECT_EQ(lines.back(), "table 0 entries");
        EXPECT_EQ(lines.size(), 3u + 32 + 1 + 2 + 14 + 1);
        EXPECT_EQ(requestsOf(lines, 3, 32), fixedRequests);
        for (std::size_t i = 3; i + 1 < lines.size(); ++i)
            EXPECT_TRUE(lines[i].ends_with(" -> " + c.code)) << lines[i];
        // One discovery, of at most three firmware requests sent up to three times each.
        for (const Report& request : device.device->requests())
            EXPECT_TRUE(request.commandClass == 0x00 && request.commandID == 0x81);
        EXPECT_LE(device.device->requests().size(), 9u);
    }
}

TEST(ChannelReport, AMouseAsleepBehindItsReceiverIsAskedOnlyForItsFirmware) {
    struct Case {
        std::string name;
        Model model;
        RazerEmulator::Faults faults;
        bool isSilent;
    };
    const std::vector<Case> cases{
        {"asleep behind its receiver", Model::nagaV3ProReceiver(), {.isAsleep = true}, true},
        // Only a receiver answers 0x04 for a device that sleeps; a wired one is asked on.
        {"wired, its firmware unanswered",
         Model::nagaV3ProWired(),
         {.answers = {{{0x00, 0x81}, {0x04, RazerEmulator::always}}}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatedChannel device(c.model);
        // The transaction id was found while the device was awake.
        ASSERT_TRUE(device.channel.resolveTransactionID().has_value());
        device.device->setFaults(c.faults);
        const std::size_t asked = device.device->requests().size();
        const int paused = device.log.count();

        const Lines lines = device.channel.report();
        EXPECT_EQ(lines.front(), "transaction 1F");
        EXPECT_EQ(lines[3], "00 81 02 -> 04");
        const std::vector<Report> requests = device.device->requests();
        const std::vector<Report> sent(requests.begin() + static_cast<std::ptrdiff_t>(asked),
                                       requests.end());
        if (c.isSilent) {
            EXPECT_EQ(lines.back(), "table 0 entries");
            EXPECT_EQ(lines.size(), 3u + 32 + 1 + 2 + 14 + 1);
            EXPECT_EQ(requestsOf(lines, 3, 32), fixedRequests);
            for (std::size_t i = 3; i + 1 < lines.size(); ++i)
                EXPECT_TRUE(lines[i].ends_with(" -> 04")) << lines[i];
            // The firmware's three attempts and nothing after them: the worker is held only for
            // the first row's polls and the pauses between its attempts.
            ASSERT_EQ(sent.size(), static_cast<std::size_t>(Channel::sendAttempts));
            for (const Report& request : sent)
                EXPECT_TRUE(request.commandClass == 0x00 && request.commandID == 0x81);
            EXPECT_EQ(device.log.count() - paused, 2 * Channel::sendAttempts - 1);
        } else {
            EXPECT_EQ(lines[5], "00 85 01 -> 02 01");
            EXPECT_NE(lines[tableLine(lines)], "table 0 entries");
            EXPECT_GT(sent.size(), 100u);
        }
    }
}

TEST(ChannelReport, ACancelledReportStopsItsTableAndStillGivesTheTableLine) {
    std::stop_source job;
    int tableReads = 0;
    ScriptedChannel device([&](const Report& request) {
        if (request.commandClass == 0x02 && request.commandID == 0x8C && ++tableReads == 10)
            job.request_stop();
        return std::vector{Poll::with(0x02)};
    });
    const JobCancellation running(job.get_token());
    const Lines lines = device.channel.report();
    // The cancel came while button 10 was read: its other read still goes out, no more.
    EXPECT_EQ(tableReads, 10);
    const std::size_t start = tableLine(lines);
    EXPECT_EQ(lines[start], "table 20 entries");
    EXPECT_EQ(lines.size(), start + 1 + 20);
    EXPECT_TRUE(lines.back().starts_with("02 8D 0A 01 0A 00 -> 02")) << lines.back();
}

}  // namespace
}  // namespace cobaltine::razer

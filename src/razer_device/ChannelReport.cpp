// The channel's diagnostic report: a fixed survey of what the device answers, for describing a
// device the program does not know or that misbehaves. Every request is a read, exchanged once
// in probing mode with no echo; its line shows the request bytes and the raw reply, or the code
// of the failure ("03" refused, "04" no answer in time, "05" unknown command, "-" anything else).
//
// The transaction id is resolved once per report. A device that does not answer it gets no
// further request: each line carries the failure's code, and the button table is left empty.
// Otherwise every request would run a discovery of its own, some 560 of them, which would hold
// the device's worker for many minutes. A mouse asleep behind its receiver is taken the same way:
// when the first request (the firmware) ends with the receiver answering 0x04 for it, every
// further one would too, each after three attempts, so the rest of the report is not sent.
#include <algorithm>
#include <functional>
#include <optional>

#include <fmt/format.h>

#include "peripherals/Require.h"
#include "peripherals/contract/JobCancellation.h"
#include "razer_device/ButtonLimits.h"
#include "razer_device/Channel.h"
#include "razer_protocol/LightingZone.h"
#include "razer_protocol/TravelBatch.h"

namespace cobaltine::razer {

namespace {

using Describe = std::function<std::string(const Report::Arguments&)>;

// One raw read request and the shortest reply it shows.
struct RawRead {
    std::uint8_t commandClass = 0;
    std::uint8_t commandID = 0;
    std::uint8_t dataSize = 0;
    Bytes arguments;
    std::size_t shown = 0;
};

// Stands for the channel's store byte in the fixed table.
constexpr std::uint8_t profileByte = 0xFF;

struct FixedRead {
    std::uint8_t commandClass;
    std::uint8_t commandID;
    std::uint8_t dataSize;
    std::vector<std::uint8_t> arguments;
};

const std::vector<FixedRead>& fixedReads() {
    static const std::vector<FixedRead> reads{
        {0x00, 0x81, 0x02, {}},
        {0x00, 0x84, 0x02, {}},
        {0x00, 0x85, 0x01, {}},
        {0x00, 0x86, 0x02, {}},
        {0x00, 0x87, 0x03, {}},
        {0x05, 0x80, 0x0A, {}},
        {0x05, 0x81, 0x0A, {}},
        {0x05, 0x84, 0x0A, {}},
        {0x05, 0x8A, 0x0A, {}},
        {0x07, 0x80, 0x02, {}},
        {0x07, 0x84, 0x02, {}},
        {0x07, 0x83, 0x02, {}},
        {0x07, 0x81, 0x01, {}},
        {0x07, 0x95, 0x03, {}},
        {0x04, 0x85, 0x07, {0x00}},
        {0x04, 0x86, 0x26, {profileByte}},
        {0x0B, 0x8B, 0x04, {0x00, 0x04}},
        {0x02, 0x94, 0x02, {profileByte}},
        {0x02, 0x96, 0x02, {profileByte}},
        {0x02, 0x97, 0x02, {profileByte}},
        {0x03, 0x80, 0x03, {0x01, 0x08}},
        {0x0F, 0x80, 0x32, {}},
        {0x02, 0x84, 0x28, {}},
        {0x02, 0xA0, 0x02, {profileByte}},
        {0x02, 0xA1, 0x04, {profileByte}},
        {0x02, 0xA8, 0x02, {profileByte}},
        {0x02, 0x9F, 0x02, {profileByte}},
        {0x06, 0x80, 0x02, {}},
        {0x06, 0x8E, 0x0E, {}},
        {0x06, 0x86, 0x0C, {}},
        {0x0F, 0x81, 0x0A, {0x00}},
        {0x0F, 0x81, 0x0A, {0x05}},
    };
    return reads;
}

constexpr std::uint8_t pollingClass = 0x00;
constexpr std::uint8_t pollingSlotID = 0xC0;
constexpr std::uint8_t lightingClass = 0x0F;
constexpr std::uint8_t brightnessID = 0x84;
constexpr std::uint8_t effectID = 0x82;
constexpr std::uint8_t buttonClass = 0x02;
constexpr std::uint8_t buttonReadID = 0x8C;
constexpr std::uint8_t keyReadID = 0x8D;
constexpr std::uint8_t tableSize = 0x0A;
constexpr std::size_t blockStart = 3;

std::string hex(std::uint8_t byte) {
    return fmt::format("{:02X}", byte);
}

std::string code(PeripheralError error) {
    switch (error) {
        case PeripheralError::failure:
            return "03";
        case PeripheralError::timeout:
            return "04";
        case PeripheralError::notSupported:
            return "05";
        default:
            return "-";
    }
}

std::string macroMode(const MacroMode& mode) {
    switch (mode.kind()) {
        case MacroMode::Case::times:
            return fmt::format("times({})", *mode.count());
        case MacroMode::Case::whileHeld:
            return "whileHeld";
        case MacroMode::Case::untilPressedAgain:
            return "untilPressedAgain";
        case MacroMode::Case::stepByStep:
            return "stepByStep";
    }
    return "";
}

std::string mouseFunction(MouseFunction function) {
    switch (function) {
        case MouseFunction::left:
            return "left";
        case MouseFunction::right:
            return "right";
        case MouseFunction::middle:
            return "middle";
        case MouseFunction::back:
            return "back";
        case MouseFunction::forward:
            return "forward";
        case MouseFunction::scrollUp:
            return "scrollUp";
        case MouseFunction::scrollDown:
            return "scrollDown";
    }
    return "";
}

// The action's case name, with its values in parentheses where it carries any:
// key(modifiers: 2, usage: 4), media(233), macro(id: 5, mode: times(3)), unknown([1, 2]).
std::string describe(const ButtonAction& action) {
    using Case = ButtonAction::Case;
    switch (action.kind()) {
        case Case::disabled:
            return "disabled";
        case Case::mouse:
            return "mouse(" + mouseFunction(*action.as<MouseFunction>()) + ")";
        case Case::key:
        case Case::chord: {
            const auto stroke = *action.keystroke();
            return fmt::format("{}(modifiers: {}, usage: {})",
                               action.kind() == Case::key ? "key" : "chord", stroke.modifiers,
                               stroke.usage);
        }
        case Case::dpiUp:
            return "dpiUp";
        case Case::dpiDown:
            return "dpiDown";
        case Case::dpiCycle:
            return "dpiCycle";
        case Case::profile:
            return "profile";
        case Case::media:
            return fmt::format("media({})", *action.as<std::uint16_t>());
        case Case::firmwareDefault:
            return fmt::format("firmwareDefault({})", *action.as<std::uint8_t>());
        case Case::tiltLeft:
            return "tiltLeft";
        case Case::tiltRight:
            return "tiltRight";
        case Case::wheelMode:
            return "wheelMode";
        case Case::doubleClick:
            return "doubleClick";
        case Case::dpiHeld:
            return fmt::format("dpiHeld({})", *action.as<std::uint16_t>());
        case Case::profileSelect:
            return fmt::format("profileSelect({})", *action.as<std::uint8_t>());
        case Case::fn:
            return "fn";
        case Case::macroKey:
            return fmt::format("macroKey({})", *action.as<std::uint8_t>());
        case Case::macro: {
            const auto macro = *action.as<ButtonAction::Macro>();
            return fmt::format("macro(id: {}, mode: {})", macro.id, macroMode(macro.mode));
        }
        case Case::unknown:
            return fmt::format("unknown([{}])", fmt::join(*action.as<Bytes>(), ", "));
    }
    return "";
}

std::string describeButton(const Report::Arguments& arguments) {
    const auto block = ByteView(arguments).subspan(blockStart, ButtonAction::blockLength);
    return "  = " + describe(ButtonAction::fromBlock(block));
}

// Sends the reads of one report with the transaction id resolved at its start, until the device
// is found silent.
class Survey {
  public:
    Survey(Channel& channel, Result<std::uint8_t> transaction) : channel_(channel) {
        if (transaction)
            transaction_ = *transaction;
        else
            silence_ = transaction.error();
    }

    // False once the device is known not to answer: the lines give its code without a request.
    [[nodiscard]] bool isAnswering() const { return !silence_.has_value(); }

    std::string line(const RawRead& read, const Describe& describe = {}) {
        // Only reads are ever sent by the report.
        COBALTINE_REQUIRE((read.commandID & 0x80) != 0, "a report request that is not a read");
        std::string text =
            hex(read.commandClass) + " " + hex(read.commandID) + " " + hex(read.dataSize);
        for (const std::uint8_t byte : read.arguments)
            text += " " + hex(byte);
        text += " -> ";
        if (silence_) return text + code(*silence_);
        const Report request(0x00, transaction_, read.dataSize, read.commandClass, read.commandID,
                             read.arguments);
        const bool isFirst = !asked_;
        asked_ = true;
        const auto reply = channel_.exchange(request, 0, true);
        if (!reply) {
            // The receiver answers for a mouse that is asleep: nothing else would be answered.
            if (isFirst && reply.error() == PeripheralError::timeout && channel_.isRelayed() &&
                channel_.isUnanswered())
                silence_ = reply.error();
            return text + code(reply.error());
        }
        // A device may declare up to 255 bytes, but a report holds only 80.
        const std::size_t shown =
            std::min({std::max({static_cast<std::size_t>(read.dataSize),
                                static_cast<std::size_t>(reply->dataSize), read.shown}),
                      Report::argumentCapacity});
        text += hex(reply->status);
        for (std::size_t i = 0; i < shown; ++i)
            text += " " + hex(reply->arguments[i]);
        if (describe) text += describe(reply->arguments);
        return text;
    }

  private:
    Channel& channel_;
    std::uint8_t transaction_ = 0;
    // The error every further line gives, once the device is known not to answer.
    std::optional<PeripheralError> silence_;
    bool asked_ = false;
};

bool isKeptInTable(const std::string& line) {
    return !line.ends_with("-> -") && !line.ends_with("-> 03") && !line.ends_with("-> 05");
}

RawRead fromCommand(const Command<Bytes>& command, std::uint8_t store) {
    return {command.commandClass, command.commandID, command.dataSize, command.sentArguments(store),
            0};
}

}  // namespace

std::vector<std::string> Channel::report() {
    const auto transaction = resolveTransactionID();
    Survey survey(*this, transaction);
    const std::uint8_t profile = store_;
    std::vector<std::string> lines{
        "transaction " + (transaction ? hex(*transaction) : std::string("-")),
        fmt::format("keyboard {}", isKeyboard_),
        fmt::format("profile {}", profile),
    };

    for (const FixedRead& fixed : fixedReads()) {
        Bytes arguments = fixed.arguments;
        std::ranges::replace(arguments, profileByte, profile);
        lines.push_back(survey.line(
            {fixed.commandClass, fixed.commandID, fixed.dataSize, std::move(arguments), 0}));
    }
    // The polling slot asks for one byte; the reply's second one is shown too.
    lines.push_back(survey.line({pollingClass, pollingSlotID, 0x01, {}, 2}));

    for (const TravelBatch::Kind kind : allCases<TravelBatch::Kind>()) {
        const auto all = TravelBatch::all(kind);
        if (!all.empty())
            lines.push_back(survey.line(fromCommand(all.front().read(profile), profile)));
    }

    for (const LightingZone zone : LightingZone::allCases) {
        lines.push_back(survey.line({lightingClass, brightnessID, 0x03, {profile, zone.rawValue}}));
        lines.push_back(survey.line({lightingClass, effectID, 0x0C, {profile, zone.rawValue}}));
    }

    const std::size_t start = lines.size();
    const std::vector<std::uint8_t> readIDs =
        isKeyboard_ ? std::vector<std::uint8_t>{keyReadID}
                    : std::vector<std::uint8_t>{buttonReadID, keyReadID};
    // A silent device is sent nothing more: its table has no entries.
    for (int id = 1; survey.isAnswering() && id <= lastButtonID; ++id) {
        // Up to 510 requests: a cancelled job stops sending between two of them.
        if (jobCancelled()) break;
        for (const std::uint8_t readID : readIDs) {
            const RawRead read{
                buttonClass, readID, tableSize, {profile, static_cast<std::uint8_t>(id), 0x00}, 0};
            std::string line = survey.line(read, describeButton);
            if (isKeptInTable(line)) lines.push_back(std::move(line));
        }
    }
    const std::size_t kept = lines.size() - start;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(start),
                 fmt::format("table {} entries", kept));
    return lines;
}

}  // namespace cobaltine::razer

/*
 * Builds the commands that read and write DPI, DPI stages and polling rate, pairing each read with
 * a decoder for the reply's argument bytes. The stage reader and writer share one layout, so a
 * change to the offsets in one must be made in the other. Polling goes through the code tables of
 * PollingKind, and a high-frequency write is handed on to PollingSlot.
 */
#include "razer_protocol/PointerCommands.h"

#include <optional>

#include "peripherals/Require.h"
#include "razer_protocol/DPIStageRules.h"
#include "razer_protocol/PollingSlot.h"
#include "razer_protocol/WireBytes.h"

namespace cobaltine::razer::commands {

namespace {
using Arguments = Report::Arguments;
constexpr std::uint8_t dpiClass = 0x04;
constexpr std::uint8_t stagesDataSize = 0x26;  // 3 + 5 stage records of 7 bytes
constexpr std::size_t stageRecord = 7;
}  // namespace

Command<std::vector<int>> dpi() {
    return {dpiClass, 0x85, 0x07, {0x01}, 0, true, [](const Arguments& reply) {
                // Bytes 1-2 hold the horizontal value and 3-4 the vertical one: 0x03 0x20 decodes
                // to 800.
                return std::optional(
                    std::vector<int>{wire::bigEndian16(reply, 1), wire::bigEndian16(reply, 3)});
            }};
}

WriteCommand setDPI(int dpi, int vertical) {
    Bytes arguments{0x01};
    wire::appendBigEndian16(arguments, dpi);
    wire::appendBigEndian16(arguments, vertical);
    return WriteCommand::write(dpiClass, 0x05, 0x07, arguments, true);
}

Command<DPIStages> dpiStages() {
    return {dpiClass,
            0x86,
            stagesDataSize,
            {0x01},
            0,
            true,
            [](const Arguments& reply) -> std::optional<DPIStages> {
                const std::size_t count = reply[2];
                // Checked before the loop because the count comes from the device and sets how far
                // it indexes. With five stages the last record starts at 3 + 7 * 4 = 31, well
                // inside the 80 argument bytes.
                if (count < 1 || count > DPIStageRules::maximumCount) return std::nullopt;
                std::vector<DPIStages::Stage> stages;
                for (std::size_t i = 0; i < count; ++i) {
                    const std::size_t at = 3 + stageRecord * i;
                    // The stage keeps a vertical value only when it differs from the DPI.
                    stages.emplace_back(reply[at], wire::bigEndian16(reply, at + 1),
                                        wire::bigEndian16(reply, at + 3));
                }
                return DPIStages(reply[1], std::move(stages));
            }};
}

WriteCommand setDPIStages(const DPIStages& stages) {
    COBALTINE_REQUIRE(stages.stages.size() <= DPIStageRules::maximumCount,
                      "more DPI stages than a report holds");
    Bytes arguments{0x01, stages.activeID, static_cast<std::uint8_t>(stages.stages.size())};
    for (const auto& stage : stages.stages) {
        arguments.push_back(stage.id);
        wire::appendBigEndian16(arguments, stage.dpi);
        // A stage without its own vertical value is sent with its DPI on both axes, the reverse of
        // what the reader folds away.
        wire::appendBigEndian16(arguments, stage.vertical.value_or(stage.dpi));
        // These two filler bytes complete the 7-byte record, so the next id lands where dpiStages
        // looks for it.
        arguments.push_back(0x00);
        arguments.push_back(0x00);
    }
    // The declared size stays 38 for shorter lists too; two stages fill only 17 of those bytes.
    return WriteCommand::write(dpiClass, 0x06, stagesDataSize, arguments, true);
}

Command<PollingRate> pollingRate(PollingKind kind) {
    if (kind == PollingKind::classic)
        return {0x00, 0x85, 0x01, {}, 0, false, [](const Arguments& reply) {
                    // The razer:: qualifier is needed, since the pollingRate of this namespace
                    // hides the one that decodes a code.
                    return razer::pollingRate(PollingKind::classic, reply[0]);
                }};
    return {0x00, 0xC0, 0x01, {}, 0, false, [](const Arguments& reply) {
                return razer::pollingRate(PollingKind::highFrequency, reply[1]);
            }};
}

std::optional<WriteCommand> setPollingRate(const PollingRate& rate) {
    // The kind follows from the options the rate offers, not from its hertz: 500 Hz is 0x02 in the
    // classic table but 0x10 in the high-frequency one.
    const PollingKind kind = pollingKind(rate);
    const auto code = pollingCode(kind, rate.hertz);
    if (!code) return std::nullopt;
    if (kind == PollingKind::highFrequency) return PollingSlot::memory.write(Bytes{*code});
    return WriteCommand::write(0x00, 0x05, 0x01, {*code}, false);
}

}  // namespace cobaltine::razer::commands

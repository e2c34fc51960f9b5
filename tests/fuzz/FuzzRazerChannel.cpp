// Runs the Razer channel's readings and its diagnostic report over a device that answers with the
// fuzzer's bytes. Each receive (and send) takes what it does from the input: raw buffers of any
// length, or reports built around the last request (its class and id, a status and arguments from
// the input, a right checksum) so that the decoders and the notes see plausible replies. Nothing
// may read out of bounds, abort or hang, and what the channel keeps must stay consistent.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "peripherals/contract/ControlTransport.h"
#include "razer_device/Channel.h"
#include "razer_device/TableRange.h"
#include "razer_protocol/GeneralCommands.h"
#include "razer_protocol/PointerCommands.h"

using namespace cobaltine;
using namespace cobaltine::razer;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

class FuzzedDevice final : public ControlTransport {
  public:
    explicit FuzzedDevice(ByteView input) : input_(input) {}

    AnyStatus send(ByteView report) override {
        if (take() == 0xFF) return std::unexpected(SystemError{.domain = "fuzz"});
        last_ = Report::make(report);
        check(last_.has_value());  // the channel only sends whole reports
        return {};
    }

    AnyResult<Bytes> receive() override {
        if (offset_ >= input_.size()) return std::unexpected(SystemError{.domain = "fuzz"});
        const std::uint8_t mode = take();
        if (mode < 0x20) {  // a raw buffer, whatever its length
            const std::size_t length = std::min<std::size_t>(take(), input_.size() - offset_);
            Bytes raw(input_.begin() + static_cast<std::ptrdiff_t>(offset_),
                      input_.begin() + static_cast<std::ptrdiff_t>(offset_ + length));
            offset_ += length;
            return raw;
        }
        Report reply = *last_;
        reply.status = take();
        reply.dataSize = take();  // any size, as a device may declare it
        const std::size_t count = std::min<std::size_t>(mode & 0x1F, input_.size() - offset_);
        for (std::size_t i = 0; i < count; ++i)
            reply.arguments[i] = take();
        return reply.bytes();
    }

  private:
    std::uint8_t take() { return offset_ < input_.size() ? input_[offset_++] : 0x00; }

    ByteView input_;
    std::size_t offset_ = 0;
    std::optional<Report> last_;
};

void checkPointer(const Channel& channel, const Result<PointerSettings>& settings) {
    if (!settings) return;
    check(channel.pointer() == *settings);
    check(channel.editable() == settings->editable);
    if (!settings->range)
        check(!settings->editable.contains(PointerSetting::dpi) &&
              !settings->editable.contains(PointerSetting::stageValues));
    if (settings->range) check(settings->range->maximum() <= 50000);
}

// The report: the summary, 32 fixed lines, the polling slot, at most two travel lines, 14
// lighting lines, then the table line and at most two (mouse) or one (keyboard) line per button.
// Every line shows at most the 80 argument bytes a reply holds.
void checkReport(const Channel& channel, const std::vector<std::string>& lines) {
    check(lines.size() >= 3 + 32 + 1 + 14 + 1);
    check(lines[0].starts_with("transaction "));
    const auto table = std::ranges::find_if(
        lines, [](const std::string& line) { return line.starts_with("table "); });
    check(table != lines.end());
    const auto before = static_cast<std::size_t>(table - lines.begin());
    check(before >= 3 + 32 + 1 + 14 && before <= 3 + 32 + 1 + 2 + 14);
    const std::size_t most = channel.isKeyboard() ? 255 : 510;
    const std::size_t kept = lines.size() - before - 1;
    check(kept <= most);
    check(*table == "table " + std::to_string(kept) + " entries");
    if (lines[0] == "transaction -") check(kept == 0);
    for (const std::string& line : lines) {
        const auto arrow = line.find(" -> ");
        if (arrow == std::string::npos) continue;
        // The status and up to 80 bytes, three characters each, then an action's text.
        const std::string reply = line.substr(arrow + 4, line.find("  = ") - arrow - 4);
        check(reply.size() <= 2 + 3 * Report::argumentCapacity);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static constexpr std::array<std::optional<int>, 5> products{std::nullopt, 0x00E7, 0x00E8,
                                                                0x02E6, 0x02CF};
    const ByteView input(data + 1, size - 1);
    auto device = std::make_shared<FuzzedDevice>(input);
    Channel channel(device, products[data[0] % products.size()], "Razer Fuzzed", nullptr,
                    [](Seconds) {});

    const auto identity = channel.identify();
    if (identity && identity->serialNumber) check(!identity->serialNumber->empty());
    (void)channel.battery();
    checkPointer(channel, channel.pointerSettings());
    if (const auto rate = channel.rateState(); rate && *rate)
        check(channel.pollingKind().has_value());
    (void)channel.powerState();
    (void)channel.wheelState();
    (void)channel.indicatorState();
    (void)channel.isISOKeyboard();
    const bool wasKeyboard = channel.isKeyboard();
    (void)channel.detectKeyboard();
    check(!wasKeyboard || channel.isKeyboard());
    (void)channel.write({commands::setIdleSeconds(300)}, commands::idleSeconds(), 300);
    (void)channel.resend<std::vector<int>>(commands::dpi(), [](const std::vector<int>& dpi) {
        return std::optional(commands::setDPI(dpi[0], dpi[1]));
    });

    checkReport(channel, channel.report());
    check(channel.readings().lines().size() <= ReadingNotes::limit);
    if (channel.refused()) check(channel.refused()->size() <= 2 + Report::argumentCapacity);
    return 0;
}

// Runs the Kone Pro Air's archive decoder over the fuzzer's bytes, and its reads (identify,
// battery, the states built on the info, table and record reads, the report) over answers taken
// from the fuzzer's bytes. Nothing may read out of bounds or abort, every request the mouse
// object sends is a 64-byte report of the mouse's own prefixes, and a decoded archive encodes
// again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "tests/fuzz/MemoryOriginals.h"
#include "tests/fuzz/StepClock.h"
#include "turtle_beach_device/TurtleBeachMouse.h"

using namespace cobaltine;
using namespace cobaltine::turtlebeach;

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

// The mouse's side, read from the fuzzer's bytes. Each answer is a control byte: bit 7 lets the
// receive time out; else bits 0 to 5 give how many data bytes follow (at most 60), and bit 6
// makes it a status answer of the next two bytes (done mark and code). The answer echoes the last
// request's first two bytes.
class KoneAirScript final : public ReportTransport {
  public:
    KoneAirScript(ByteView script, std::shared_ptr<StepClock> clock)
        : script_(script), clock_(std::move(clock)) {}

    Status write(ByteView report) override {
        require(report.size() == 64 && (report[0] == 0x90 || report[0] == 0x10));
        last_.assign(report.begin(), report.begin() + 2);
        return ok();
    }

    Result<Bytes> receive(Seconds timeout) override {
        if (offset_ >= script_.size()) return silence(timeout);
        const std::uint8_t control = script_[offset_++];
        if (control & 0x80) return silence(timeout);
        Bytes reply(64, 0x00);
        reply[0] = last_.empty() ? 0 : last_[0];
        reply[1] = last_.empty() ? 0 : last_[1];
        if (control & 0x40) {
            reply[2] = 0x03;
            reply[4] = 0xEC;
            for (std::size_t at = 5; at < 7 && offset_ < script_.size(); ++at)
                reply[at] = script_[offset_++];
            return reply;
        }
        const std::size_t length = std::min<std::size_t>(control & 0x3F, 60);
        for (std::size_t i = 0; i < length && offset_ < script_.size(); ++i)
            reply[4 + i] = script_[offset_++];
        return reply;
    }

    void discardPending() override {}

  private:
    Result<Bytes> silence(Seconds timeout) {
        clock_->advance(timeout);
        return fail(PeripheralError::timeout);
    }

    ByteView script_;
    std::shared_ptr<StepClock> clock_;
    std::size_t offset_ = 0;
    Bytes last_;
};

void checkArchive(TurtleBeachMouse& mouse, const Bytes& archive, int set) {
    const auto entries = mouse.inputEntries(archive, set);
    if (!entries) return;
    require(archive.size() >= 4 && (archive.size() - 4) % 5 == 0 && archive[3] == 1);
    require(entries->size() == (archive.size() - 4) / 5);
    // Whatever was decoded encodes again into records of the same count.
    if (const auto again = mouse.inputArchive(*entries, set))
        require(again->size() == archive.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView input(data, size);
    auto clock = std::make_shared<StepClock>();
    auto transport = std::make_shared<KoneAirScript>(input, clock);
    TurtleBeachMouse mouse(
        transport, "ROCCAT Kone Pro Air", "F1", std::make_shared<MemoryOriginals>(), [](Seconds) {},
        clock);

    const Bytes archive(input.begin(), input.end());
    checkArchive(mouse, archive, 1);
    checkArchive(mouse, archive, 17);
    Bytes headed{0x43, 0x42, 0x54, 0x01};
    headed.insert(headed.end(), input.begin(), input.end());
    checkArchive(mouse, headed, 3);

    if (const auto identity = mouse.identify()) require(mouse.product().has_value());
    if (const auto battery = mouse.battery(); battery && *battery)
        require((*battery)->percent >= 0 && (*battery)->percent <= 100);
    (void)mouse.pointerSettings();
    (void)mouse.rateState();
    (void)mouse.switchState();
    (void)mouse.powerState();
    if (const auto light = mouse.lightingState())
        require(light->zones.size() == 2 && light->brightness && light->brightness->value <= 100);
    (void)mouse.profileState();
    if (const auto table = mouse.inputTable(1)) require(table->entries.size() == 8);
    (void)mouse.inputTable(18);
    require(!mouse.report().empty());
    return 0;
}

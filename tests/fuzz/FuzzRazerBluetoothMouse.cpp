// Runs every operation of the Razer Bluetooth LE mouse over notifications cut from the input.
// The device's side is only the input: each notification is a control byte (length in the low
// five bits; bit 5 stamps byte 0 with the id of the request being answered, so headers can
// match; bit 6 makes the receive fail instead; bit 7 lets 0.5 s pass first) followed by up to
// 31 bytes. Nothing may read out of bounds, abort or hang, every write must be 1 to 20 bytes,
// and what the operations return must stay within its own rules.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "peripherals/contract/BluetoothLink.h"
#include "razer_device/RazerBluetoothMouse.h"
#include "razer_protocol/DPIStageRules.h"
#include "tests/fuzz/StepClock.h"

using namespace cobaltine;
using namespace cobaltine::razer;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// Plays the device from the script with no real waiting: the mouse under test shares this clock,
// so time moves only when a receive moves it. A receive takes one control byte and its
// notification, or, once the script is used up, lets the full timeout pass.
class ScriptedTransport final : public ReportTransport {
  public:
    ScriptedTransport(ByteView script, std::shared_ptr<StepClock> clock)
        : script_(script), clock_(std::move(clock)) {}

    Status write(ByteView bytes) override {
        check(!bytes.empty() && bytes.size() <= 20);
        // Only an 8-byte write sets the id; writes of other lengths leave it alone, so a later
        // stamp still answers the last 8-byte write.
        if (bytes.size() == 8) lastID_ = bytes[0];
        ++writes_;
        return ok();
    }

    Result<Bytes> receive(Seconds timeout) override {
        check(timeout.count() >= 0 && timeout.count() <= 2.5);
        const auto deadline = MonotonicClock::deadline(clock_->now(), timeout);
        // A used-up script is a silent device: the clock jumps to the deadline, so a caller that
        // measures its wait sees the timeout elapse.
        if (offset_ >= script_.size()) {
            clock_->advanceTo(deadline);
            return fail(PeripheralError::timeout);
        }
        const std::uint8_t control = script_[offset_++];
        // Cut to what is left: control 0x25 asks for 5 bytes and the id stamp, but gets 3 if the
        // script ends there.
        const std::size_t length = std::min<std::size_t>(control & 0x1F, script_.size() - offset_);
        Bytes notification(script_.begin() + static_cast<std::ptrdiff_t>(offset_),
                           script_.begin() + static_cast<std::ptrdiff_t>(offset_ + length));
        offset_ += length;
        // The delay comes before the failure and the deadline check, so a failed receive costs
        // time too.
        if (control & 0x80) clock_->advance(Seconds{0.5});
        if (control & 0x40) {
            // The length picks the error as well: 4 gives index 1, a timeout. Its bytes are
            // already consumed.
            constexpr PeripheralError errors[] = {
                PeripheralError::transport, PeripheralError::timeout, PeripheralError::cancelled};
            return fail(errors[length % 3]);
        }
        if ((control & 0x20) && !notification.empty()) notification[0] = lastID_;
        // A late notification is lost, not kept for the next receive, since the offset has already
        // passed it. A 0.5 s delay misses a 0.2 s timeout but meets one of exactly 0.5 s.
        if (clock_->now() > deadline) {
            clock_->advanceTo(deadline);
            return fail(PeripheralError::timeout);
        }
        return notification;
    }

    void discardPending() override {}

    [[nodiscard]] bool isExhausted() const { return offset_ >= script_.size(); }
    [[nodiscard]] int writes() const { return writes_; }

  private:
    // A view into the fuzzer's buffer, which is valid only during the current call.
    ByteView script_;
    std::shared_ptr<StepClock> clock_;
    std::size_t offset_ = 0;
    std::uint8_t lastID_ = 0;
    int writes_ = 0;
};

void checkPointer(const PointerSettings& settings) {
    for (PointerSetting s : settings.editable)
        check(s == PointerSetting::dpi || s == PointerSetting::stageValues ||
              s == PointerSetting::activeStage);
    if (settings.stages) check(DPIStageRules::isValid(*settings.stages));
    // A vertical value may appear only beside a known DPI that differs from it.
    if (settings.vertical) check(settings.dpi && *settings.vertical != *settings.dpi);
}

}  // namespace

// Byte 0 picks the kind (bit 0), a product id (bit 1) and the first operation (the other bits);
// byte 1 is the argument the operations share; the rest is the script.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint8_t choice = data[0];
    const std::uint8_t value = data[1];
    auto clock = std::make_shared<StepClock>();
    auto transport = std::make_shared<ScriptedTransport>(ByteView(data + 2, size - 2), clock);

    BluetoothLink link;
    link.identity.kind = (choice & 0x01) ? PeripheralKind::keyboard : PeripheralKind::mouse;
    link.identity.isRecognized = false;
    if (choice & 0x02) link.identity.product = ProductID{0x068E, 0x00E9};
    // Runs from -100 to 155, so the battery check in case 0 also meets percentages outside 0 to
    // 100.
    link.batteryPercent = [value]() -> std::optional<int> { return value - 100; };
    link.exchange = transport;
    auto mouse = RazerBluetoothMouse::make(link, clock);
    check(mouse != nullptr);

    const LightZone zones[] = {LightZone(0x01), LightZone(0x04), LightZone(0x00), LightZone(value)};
    const LightEffect effects[] = {
        LightEffect(LightEffect::Kind::wave, {}, value % 14, (value & 1) != 0),
        LightEffect(LightEffect::Kind::fixed, {RGB{value, 0, 0}}),
        LightEffect(LightEffect::Kind::starlight, {RGB{1, 2, 3}, RGB{4, 5, 6}}, value % 4),
    };
    // Run until the script is used up, so every reply reaches some operation.
    for (int round = 0; round < 64 && !transport->isExhausted(); ++round) {
        // Rounds step through the cases in order from the chosen one: choice 0xFC starts at 63 %
        // 13 = 11. The cap of 64 rounds ends the loop even if the operations stop receiving.
        switch (((choice >> 2) + round) % 13) {
            case 0:
                if (auto battery = mouse->battery(); battery && *battery)
                    check((*battery)->percent >= 0 && (*battery)->percent <= 100);
                break;
            case 1:
                check(!mouse->report().empty());
                break;
            case 2:
                if (auto settings = mouse->pointerSettings()) checkPointer(*settings);
                break;
            case 3:
                (void)mouse->setDPI(100 + 50 * value, std::nullopt);
                break;
            // The second stage spans 100 to 12850; a value of 14 makes it 800, equal to the first.
            case 4:
                (void)mouse->setDPIStages(DPIStages(1, {{1, 800}, {2, 50 * (value + 2)}}));
                break;
            case 5:
                if (auto power = mouse->powerState())
                    check(power->settings.size() <= 1 && power->switches.empty());
                break;
            case 6:
                (void)mouse->setPower(PowerSetting::idle, (value % 2) ? 600 : 300);
                break;
            case 7:
                if (auto state = mouse->lightingState())
                    check(mouse->discovered() &&
                          state->zones.size() <= mouse->discovered()->size());
                break;
            case 8:
                (void)mouse->setBrightness(value, {zones[round % 4]}, std::nullopt);
                break;
            // A case returns every 13 rounds, which moves both the effect and the zone on by one.
            case 9:
                (void)mouse->setEffect(effects[round % 3], {zones[(round + 1) % 4]}, std::nullopt);
                break;
            case 10:
                (void)mouse->rewrite(Stored::all()[value % Stored::all().size()]);
                break;
            // Since 13 is odd, the next visit to this case rewrites the other item.
            case 11:
                (void)mouse->rewrite(round % 2 ? Stored::brightness : Stored::effect);
                break;
            default:
                (void)mouse->identify();
                (void)mouse->inputLayout();
                break;
        }
        check(mouse->id() >= 0x30);
    }
    check(mouse->readings().lines().size() <= ReadingNotes::limit);
    return 0;
}

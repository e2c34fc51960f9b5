#pragma once
// ViaKeyboard: the device object of Keychron's VIA keyboards (vendor 0x3434), reached over the
// keyboard's raw-HID interface (page 0xFF60, usage 0x61), on its cable or through Keychron's
// wireless receiver. It asks the receiver which keyboard is linked to it, identifies the keyboard
// and describes it in the diagnostic report.
//
// Every exchange waits at most 1.0 s for its reply, on the exchange's clock. Commands the firmware
// does not handle and settings it refuses are no errors: they give no data and are noted in the
// reading notes. Operations run on the keyboard's own worker, one at a time.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "peripherals/Bytes.h"
#include "peripherals/contract/BluetoothProfile.h"
#include "peripherals/contract/DeviceCandidate.h"
#include "peripherals/contract/HIDProfile.h"
#include "peripherals/contract/MonotonicClock.h"
#include "peripherals/contract/NotedReadings.h"
#include "peripherals/contract/ReportExchange.h"
#include "peripherals/device/Peripheral.h"
#include "peripherals/files/OriginalStore.h"
#include "via_device/Via.h"
#include "via_device/ViaModels.h"

namespace cobaltine::via {

class ViaKeyboard final : public Peripheral, public NotedReadings {
  public:
    static constexpr int vendorID = 0x3434;
    static constexpr const char* brand = "Keychron ";
    // The longest wait for one reply.
    static constexpr Seconds replyWait{1.0};

    ViaKeyboard(std::shared_ptr<ReportTransport> transport, const DeviceCandidate& candidate,
                std::shared_ptr<OriginalStore> originals,
                std::shared_ptr<const MonotonicClock> clock = MonotonicClock::system());

    // How the catalogue claims the vendor's raw-HID interfaces, and its Bluetooth LE devices
    // (battery only: VIA is offered over the cable and the receiver).
    [[nodiscard]] static const HIDProfile& profile();
    [[nodiscard]] static const BluetoothProfile& bluetooth();

    [[nodiscard]] Result<PeripheralIdentity> identify() override;
    [[nodiscard]] Result<std::optional<BatteryStatus>> battery() override;
    [[nodiscard]] std::vector<std::string> report() override;
    [[nodiscard]] std::string workerSuffix() const override { return ".via.device"; }
    [[nodiscard]] ReadingNotes& readings() const override { return readings_; }

    // One exchange under the reply rule: the whole reply, or none when it carries no data.
    [[nodiscard]] Result<std::optional<Bytes>> ask(const Via::Request& request);
    // One settings exchange: none also when the reply's status is not 0.
    [[nodiscard]] Result<std::optional<Bytes>> setting(Via::Setting which, ByteView payload);
    // The text reply of a command without arguments (the firmware version).
    [[nodiscard]] Result<std::optional<std::string>> text(Via::Order order);
    // The keyboard's layer count when it lies in 1...16.
    [[nodiscard]] Result<std::optional<int>> layerCount();
    // The product id of the keyboard in use: the one linked to the receiver, else the listed one.
    [[nodiscard]] Result<int> linkedProduct();
    [[nodiscard]] Result<std::optional<ViaModels::Model>> model();

    // "0a ff": two lowercase digits per byte, joined by spaces.
    [[nodiscard]] static std::string hex(ByteView bytes);

  private:
    // Appends the report lines; a failure ends them.
    [[nodiscard]] Status describe(std::vector<std::string>& lines);
    [[nodiscard]] Result<std::optional<int>> sleepSeconds();
    [[nodiscard]] Result<std::optional<std::pair<int, int>>> debounce();
    // Byte 1 of the reply to a command without arguments.
    [[nodiscard]] Result<std::optional<std::uint8_t>> byteOf(Via::Order order);
    [[nodiscard]] Result<Bytes> layerBytes(int layer);

    mutable ReadingNotes readings_;
    ReportExchange reports_;
    // Where the originals of the keyboard's memory are kept once it is written to.
    [[maybe_unused]] const std::shared_ptr<OriginalStore> originals_;
    const std::string listedName_;
    const int listedProduct_;
    const std::string unit_;
    std::optional<bool> isLinked_;  // reached through a receiver with a keyboard linked
};

}  // namespace cobaltine::via

#pragma once
// ViaGenericKeyboard: the read-only driver of any vendor's VIA keyboard (raw-HID page 0xFF60,
// usage 0x61) that answers the protocol-version command with a version from 9 to 13. It changes
// nothing on the keyboard: it identifies the keyboard from its candidate and describes its
// protocol version, layer count and keymap buffer in the diagnostic report, so that keyboards the
// full driver does not know can still be studied. Operations run on its own worker.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "peripherals/Bytes.h"
#include "peripherals/contract/DeviceCandidate.h"
#include "peripherals/contract/HIDProfile.h"
#include "peripherals/contract/NotedReadings.h"
#include "peripherals/contract/ReportExchange.h"
#include "peripherals/device/Peripheral.h"

namespace cobaltine::via {

class ViaGenericKeyboard final : public Peripheral, public NotedReadings {
  public:
    // The protocol versions that prove a VIA keyboard.
    static constexpr int oldestVersion = 9;
    static constexpr int newestVersion = 13;
    static constexpr Seconds replyWait{1.0};
    // The most keymap bytes read per layer (the driver knows no matrix).
    static constexpr int layerBytes = 512;

    // The command bytes of the requests this driver sends.
    enum class Order : std::uint8_t { protocolVersion = 0x01, layerCount = 0x11, keymap = 0x12 };

    // One read and the request prefix its reply must repeat.
    struct Read {
        Bytes echo;
        [[nodiscard]] static Read protocolVersion() { return {{0x01}}; }
        [[nodiscard]] static Read layerCount() { return {{0x11}}; }
        [[nodiscard]] static Read keymap(int offset, int count);
    };

    ViaGenericKeyboard(std::shared_ptr<ReportTransport> transport, DeviceCandidate candidate,
                       std::shared_ptr<const MonotonicClock> clock = MonotonicClock::system());

    // Claims any vendor's raw-HID interface that confirms the protocol version.
    [[nodiscard]] static const HIDProfile& profile();
    [[nodiscard]] static const ReportFormat& format();

    // The profile's confirmation: a protocol version in 9...13.
    [[nodiscard]] static Result<bool> confirms(ReportExchange& exchange);
    // One command without arguments: the reply, none when the firmware does not handle it.
    [[nodiscard]] static Result<std::optional<Bytes>> ask(Order order, ReportExchange& exchange);

    [[nodiscard]] Result<PeripheralIdentity> identify() override;
    [[nodiscard]] Result<std::optional<BatteryStatus>> battery() override;
    [[nodiscard]] std::vector<std::string> report() override;
    [[nodiscard]] std::string workerSuffix() const override { return ".via.generic"; }
    [[nodiscard]] ReadingNotes& readings() const override { return readings_; }

    // One read: the reply, or none after noting what went wrong.
    [[nodiscard]] std::optional<Bytes> dumped(const Read& read);

  private:
    mutable ReadingNotes readings_;
    ReportExchange reports_;
    const DeviceCandidate candidate_;
    const std::optional<Connection> connection_;
};

}  // namespace cobaltine::via

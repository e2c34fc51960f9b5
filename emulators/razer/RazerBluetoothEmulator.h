#pragma once
// RazerBluetoothEmulator: a simulated Razer mouse or keyboard reached over Bluetooth LE. It is the
// report transport a link hands the driver: writes go to the vendor service's write
// characteristic (1 to 20 bytes each), replies come back as notifications. A request is an 8-byte
// header (id, payload length, two zero bytes, the 4-byte key) followed by its payload in further
// writes; the reply is an 8-byte header (id, length, five zero bytes, status 0x02 for success)
// followed by the payload in notifications of at most 20 bytes.
//
// It answers the vendor commands from its state: DPI stages (the bytes it does not interpret are
// kept as written; like a mouse it then runs at the active stage's DPI), DPI, idle time, the zone
// list, per-zone brightness and effect, charging and button slots. Faults are set on purpose:
// rejections, silence, a stale notification before the reply, replies split finely or replaced,
// writes that do not stick and values stored clamped.
//
// Time comes from the clock it is given, and a wait for a notification that never comes is
// handed to `wait`, so under a test clock that moves itself no wait takes real time.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "peripherals/Bytes.h"
#include "peripherals/contract/BluetoothLink.h"
#include "peripherals/contract/MonotonicClock.h"
#include "peripherals/contract/ReportTransport.h"
#include "peripherals/device/ClosedRange.h"
#include "peripherals/device/PeripheralKind.h"
#include "razer_protocol/BluetoothCommand.h"

namespace cobaltine::razer {

class RazerBluetoothEmulator final : public ReportTransport {
  public:
    using Key = BluetoothCommand::Key;
    // Blocks until the moment (or, for a clock that moves itself, moves it there).
    using Wait = std::function<void(MonotonicClock::TimePoint until)>;

    static constexpr std::size_t notificationCapacity = 20;
    static constexpr std::uint8_t success = 0x02;
    static constexpr std::uint8_t unknownCommand = 0x05;  // a key the device does not know
    // A payload of the wrong length, or a stage list without its active stage.
    static constexpr std::uint8_t malformed = 0x03;

    // What the device is.
    struct Model {
        std::string name = "Naga V3 Pro";
        int vendorID = 0x068E;
        int productID = 0x00E9;
        PeripheralKind kind = PeripheralKind::mouse;
        std::optional<int> batteryPercent = 80;  // what the Battery Service reads
        std::vector<std::string> services{"1812", "180F", "180A",
                                          "52401523-F97C-7F90-0E7F-6C6F4E36DB1C"};
        // False: firmware that answers the DPI read as an unknown command; it still takes the
        // DPI write and still runs the active stage's DPI after a stages write.
        bool readsDPI = true;
    };

    struct Zone {
        std::uint8_t brightness = 0;
        Bytes effect;  // the effect's parameter bytes as stored (zero-filled to 10 when written)
        friend bool operator==(const Zone&, const Zone&) = default;
    };

    // What the device holds.
    struct State {
        Bytes stages;                           // the 38-byte stages payload
        Bytes dpi;                              // the 6-byte DPI payload
        int idleSeconds = 300;                  // 16-bit
        Bytes zones;                            // the zone list it answers
        std::map<std::uint8_t, Zone> lighting;  // the zones that answer brightness and effect
        std::uint8_t charging = 0;
        Bytes buttonSlots;

        // Three stages (800, 1600, 3200; the first active) with marked bytes it does not
        // interpret, 800 DPI, 300 s idle; a mouse lists the wheel and logo zones, any other
        // kind only the general zone.
        [[nodiscard]] static State standard(PeripheralKind kind);
        friend bool operator==(const State&, const State&) = default;
    };

    // A command answered with a rejecting status, `times` times (none: always). The rejecting
    // header announces `trailing` payload bytes, which follow it.
    struct Rejection {
        std::uint8_t status = 0x01;
        std::optional<int> times{};
        std::size_t trailing = 0;
    };

    // How the device misbehaves; none of it by default.
    struct Faults {
        std::map<Key, Rejection> rejected{};
        bool isSilent = false;    // nothing is answered
        std::set<Key> silent{};   // these commands are not answered
        bool sendsStale = false;  // a success header with the previous id comes before a reply
        std::size_t pieceLength = notificationCapacity;  // payload bytes per notification
        std::map<Key, Bytes> replies{};           // these commands are answered with these payloads
        std::set<Key> lost{};                     // these writes succeed and store nothing
        std::optional<ClosedRange> idleLimits{};  // idle times are stored clamped to this
        std::optional<int> maximumDPI{};          // DPI values are stored clamped to this
        std::optional<std::uint8_t> maximumBrightness{};
    };

    // One request as the device understood it.
    struct Request {
        std::uint8_t id = 0;
        BluetoothCommand command;
    };

    // The standard model, a real clock and real sleeps.
    RazerBluetoothEmulator();
    // A null clock is the real one; a null wait sleeps.
    explicit RazerBluetoothEmulator(Model model,
                                    std::shared_ptr<const MonotonicClock> clock = nullptr,
                                    Wait wait = nullptr);

    // The link a Bluetooth LE source would hand a driver for this device, with the emulator as
    // its exchange (or none, for a device whose vendor service was not found).
    [[nodiscard]] static BluetoothLink link(const std::shared_ptr<RazerBluetoothEmulator>& device,
                                            bool hasExchange = true);

    [[nodiscard]] const Model& model() const { return model_; }
    void setFaults(Faults faults);
    void setState(State state);
    [[nodiscard]] State state() const;
    // The mouse's DPI up or down button: the active stage moves to the next or the one before in
    // the listed order (up and down stop at the ends), and the mouse runs that stage's DPI, the
    // two bytes of its own after the DPI kept.
    void pressDPIButton(bool isUp = true);
    // Every request received whole, in order.
    [[nodiscard]] std::vector<Request> requests() const;
    // Notifications sent and not yet taken.
    [[nodiscard]] std::size_t pending() const;

    [[nodiscard]] Status write(ByteView bytes) override;
    [[nodiscard]] Result<Bytes> receive(Seconds timeout) override;
    void discardPending() override;

  private:
    void answerLocked(const Request& request);
    // The header with the status, then the payload in pieces.
    void replyLocked(std::uint8_t id, std::uint8_t status, ByteView payload);
    // The reply payload, or the rejecting status.
    [[nodiscard]] std::variant<Bytes, std::uint8_t> executeLocked(const BluetoothCommand& command);
    [[nodiscard]] bool storesLocked(const Key& key) const;

    const Model model_;
    std::shared_ptr<const MonotonicClock> clock_;
    Wait wait_;
    mutable std::mutex lock_;
    State state_;
    Faults faults_;
    std::deque<Bytes> notifications_;
    std::vector<Request> requests_;
    // The request being written: its header, and the payload so far.
    std::optional<Bytes> header_;
    Bytes payload_;
};

}  // namespace cobaltine::razer

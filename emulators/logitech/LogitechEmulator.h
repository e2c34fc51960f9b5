#pragma once
// LogitechEmulator: simulated Logitech HID++ 2.0 devices behind a receiver, on a cable or over
// Bluetooth LE. Requests are 20-byte long reports (id 0x11): device index, feature index,
// function and software id, parameters. Each device keeps its features at fixed indexes (index 0
// the root) and answers from its model: the root's feature lookup and ping, the feature set,
// name and type, firmware entities, unit id, serial, transport bits and model ids, battery
// (unified, status or voltage), DPI (extended pages or the adjustable list, the preset list of
// the running profile, the sensor's DPI read and written, refused outside the list), report
// rates (the extended list, the rate per connection, the interval list and interval, each set
// only to a listed value), hosts (count, current, status, names) and the onboard profiles: the
// information, mode, active profile and its activation (with its profile event), the active DPI
// stage, and the onboard memory of 255-byte sectors (directory 0x0000, user profiles 0x0001 to
// 0x00NN, factory profiles from 0x0101), read 16 bytes at an offset of at most 239 and written by
// start, 16-byte chunks applied whole as they arrive, and end. The sensor, its preset list, the
// onboard report rate and the stages run the settings in effect: the running profile as the
// device loaded it at its activation or power-up, not a later write to its sector.
//
// Strict as a device: only 20-byte requests of report 0x11 are answered; a request at an index
// where no device answers gets the receiver's HID++ 1.0 error (code 8 by default, or the slot's
// own code) in receiver mode and nothing on a cable or Bluetooth; a feature index beyond the
// feature count gets HID++ 2.0 error 6, an unknown function error 7; every reply echoes the
// request's function and software id. Events carry software id 0. A chunk outside a started
// write, a write start at a factory sector, at a sector beyond the count or of another span than
// the whole sector, and a read offset above 239 get HID++ 2.0 error 2 (invalid argument) and
// change nothing.
//
// Two faces: the emulator is a ReportTransport for direct tests (answers wait in its inbox; a
// receive that finds none calls `elapse` and fails `timeout`, events also reach its observers),
// and a ReportEmulator that EmulatedReportDevice hosts on the simulated HID backend (every input
// report goes to the sink). The wire tables here are written from the protocol's description,
// not from the driver's encoders, so a fault of the driver's codec is not mirrored.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "device_hid/HidNodeProperties.h"
#include "emulators/hid/EmulatedReportDevice.h"
#include "emulators/hid/ReportsDue.h"
#include "peripherals/Bytes.h"
#include "peripherals/contract/ReportObservers.h"
#include "peripherals/contract/ReportTransport.h"

namespace cobaltine::logitech {

class LogitechEmulator final : public ReportTransport, public ReportEmulator {
  public:
    // Feature ids as the devices list them.
    enum : std::uint16_t {
        rootID = 0x0000,
        featureSetID = 0x0001,
        deviceInformationID = 0x0003,
        deviceNameID = 0x0005,
        batteryStatusID = 0x1000,
        batteryVoltageID = 0x1001,
        unifiedBatteryID = 0x1004,
        changeHostID = 0x1814,
        hostsInfoID = 0x1815,
        adjustableDPIID = 0x2201,
        extendedDPIID = 0x2202,
        reportRateID = 0x8060,
        extendedReportRateID = 0x8061,
        onboardProfilesID = 0x8100,
    };

    enum class Mode { receiver, direct, bluetooth };

    struct Firmware {
        std::uint8_t type = 0;  // 0: the main application
        Bytes prefix{'R', 'Q', 'R'};
        std::uint8_t number = 0x24;
        std::uint8_t revision = 0x07;
    };

    struct HostSlot {
        std::uint8_t status = 1;  // 0: empty
        Bytes name;               // as stored, its length announced in full
    };

    // One HID++ 2.0 device.
    struct Model {
        std::vector<std::uint16_t> features{rootID,       featureSetID,     deviceInformationID,
                                            deviceNameID, unifiedBatteryID, changeHostID,
                                            hostsInfoID,  extendedDPIID,    onboardProfilesID};
        std::optional<std::uint8_t> featureCount{};  // announced; none: the list's own
        std::uint8_t protocolMajor = 4;
        std::optional<std::uint8_t> pingEcho{};  // answered in place of the ping value sent
        std::uint8_t type = 3;                   // 3: mouse; 0 and 2: keyboards; 7: a receiver
        Bytes name = {'P', 'R', 'O', ' ', 'X', ' ', 'S', 'u', 'p',
                      'e', 'r', 'l', 'i', 'g', 'h', 't', ' ', '2'};
        std::optional<int> nameLength{};  // announced length; none: the name's own
        std::vector<Firmware> firmware{Firmware{.type = 1, .prefix = {'B', 'O', 'T'}}, Firmware{}};
        std::array<std::uint8_t, 4> unitID{0x1A, 0x2B, 0x3C, 0x4D};
        std::uint8_t transports = 0x04;  // 0x01 BT, 0x02 BLE, 0x04 receiver, 0x08 cable
        std::array<std::uint16_t, 3> models{0xC54D, 0, 0};
        std::optional<Bytes> serial{};  // reported (capability bit 0) when set
        // Battery replies, by feature.
        std::array<std::uint8_t, 3> unified{80, 0x04, 0};  // percent, level flags, charging
        std::array<std::uint8_t, 3> status{0, 0, 0};       // percent, next level, charging
        int millivolts = 3811;
        bool isVoltageCharging = false;
        // DPI: the extended list (values and 0xE000 + step markers, terminated by the caller)
        // and the adjustable list of seven values.
        std::vector<std::uint16_t> extendedList{100, 0xE000 + 50, 25600, 0};
        std::array<std::uint16_t, 7> adjustableList{400, 800, 1600, 3200, 0, 0, 0};
        // The sensor's DPI in host mode (x, y: 0 for a sensor without a vertical value) and the
        // byte 9 of its reading, which a write must send back unchanged. In onboard mode the
        // sensor runs the active stage of the running profile.
        std::uint16_t sensorX = 1600;
        std::uint16_t sensorY = 1600;
        std::uint8_t sensorExtra = 0x02;
        // Report rates: the extended list (bit k offers 125 << k Hz) and the host-mode index; the
        // interval list (bit v - 1 offers v ms) and the host-mode interval. In onboard mode the
        // extended rate is the running profile's byte 0 (asked for behind a receiver) or byte 1
        // (directly attached).
        std::uint16_t rateMask = 0x004F;
        std::uint8_t rateIndex = 3;
        std::uint8_t intervalMask = 0x8B;
        std::uint8_t interval = 1;
        // Hosts.
        std::uint8_t currentHost = 0;
        bool namesReadable = true;
        std::vector<HostSlot> hosts{HostSlot{.status = 1, .name = {'w', 'o', 'r', 'k'}}};
        // Onboard-profile information, mode and active profile.
        std::uint8_t profileFormat = 6;
        std::uint8_t userProfiles = 5;
        std::uint8_t factoryProfiles = 1;
        std::uint8_t buttons = 5;
        int sectorSize = 255;
        bool isOnboard = true;
        std::array<std::uint8_t, 2> activeProfile{0x00, 0x01};
        std::uint8_t activeStage = 0;
        // False for firmware that refuses the read of the running DPI stage with HID++ error 7
        // (unknown function); selecting a stage still works.
        bool readsStage = true;
        // Sector address (high byte first) to its bytes. Left empty, a device with onboard
        // profiles gets the standard memory: profiles 1 and 2 enabled and written, the other
        // user sectors erased (all 0xFF), and the factory profiles.
        std::map<std::uint16_t, Bytes> memory{};
        // The settings in effect: the running profile's sector as the device loaded it, at its
        // activation or at power-up; a write to the running sector takes effect only at the
        // next of them. The emulator loads it (also from a model given to setModel).
        Bytes inEffect{};
    };

    // A sealed profile sector with these DPI stages (x = y, at most five), the left, right,
    // middle, back and forward clicks and a DPI cycle on buttons 0 to 5, and a profile name.
    [[nodiscard]] static Bytes profileSector(const std::vector<std::uint16_t>& stages,
                                             std::uint16_t idleSeconds = 300);
    // A sealed directory sector listing (profile, enabled) entries.
    [[nodiscard]] static Bytes directorySector(
        const std::vector<std::pair<std::uint8_t, bool>>& entries);
    // The CRC-16/CCITT-FALSE of the first 253 bytes written into bytes 253 and 254.
    static void seal(Bytes& sector);

    // An error reply given to one feature's function.
    struct Rejection {
        std::uint8_t code = 8;       // HID++ 2.0 error code (8: busy)
        std::optional<int> times{};  // none: always
    };

    struct Faults {
        std::map<std::pair<std::uint16_t, std::uint8_t>, Rejection> rejected{};  // feature id, fn
        bool isSilent = false;         // nothing is answered
        bool sendsStale = false;       // a copy of each reply with an earlier software id first
        bool repliesShort = false;     // replies are cut to 7-byte short reports
        bool sendsVeryLong = false;    // a 64-byte report 0x12 before each reply
        bool corruptsReplies = false;  // each reply carries another device index
        bool leavesOnSwitch = false;   // a host switch is not answered and the device is gone
        std::set<std::pair<std::uint16_t, std::uint8_t>> ignored{};  // feature id, fn: no answer
        bool dropsWrites = false;  // memory chunks are accepted but not stored
        bool readsShort = false;   // memory reads are answered by 7-byte short reports
        bool readBackDiffers =
            false;  // a sector written since power-up reads with byte 100 changed
        // The sensor runs these stages, whatever the running profile holds.
        std::optional<std::vector<std::uint16_t>> sensorStages{};
        // A rate that does not take: the device reports this rate index (extended) whatever
        // was written.
        std::optional<std::uint8_t> reportsRate{};
        // A sensor DPI written above this value is stored as this value.
        std::optional<std::uint16_t> clampsDPI{};
        // After this many state-changing requests (counted from setFaults) the power is gone:
        // every request goes unanswered until powerCycle().
        std::optional<int> powerCutAfter{};
    };

    // One request as received.
    struct Request {
        std::uint8_t device = 0;
        std::uint8_t feature = 0;
        std::uint8_t function = 0;
        std::uint8_t software = 0;
        Bytes parameters;
        friend bool operator==(const Request&, const Request&) = default;
    };

    // Receiver mode: a receiver (type 7) at 0xFF and `paired` at their indexes 1...6; the
    // other slots answer HID++ 1.0 error 8. Direct and Bluetooth modes: `paired` holds the one
    // device, at 0xFF.
    LogitechEmulator(Mode mode, std::map<std::uint8_t, Model> paired);
    // A receiver with the standard mouse at index 1.
    [[nodiscard]] static std::shared_ptr<LogitechEmulator> receiver();
    // The standard mouse on a cable.
    [[nodiscard]] static std::shared_ptr<LogitechEmulator> direct();

    // The HID node it shows: collection 0xFF00 with reports 0x10 (7), 0x11 (20) and 0x12 (64)
    // on USB; 0xFF43:0x0202 with report 0x11 on Bluetooth LE.
    [[nodiscard]] HidNodeProperties properties(std::int64_t location = 0x0015'2000) const;
    [[nodiscard]] static Bytes descriptor(Mode mode);

    void setFaults(Faults faults);
    // The power comes back: the fault of a cut ends, a write under way is dropped, and a device
    // whose active user profile no longer passes its CRC runs its first factory profile. Each
    // device loads its running profile from memory.
    void powerCycle();
    // `action` runs once `writes` more state-changing requests are accepted (writeCount()), right
    // after the last of them is answered, with the device free to be called (a press while the
    // program writes). A power cycle drops it.
    void afterWrites(int writes, std::function<void()> action);
    // State-changing requests accepted: profile activation, write start, chunk and end, stage
    // selection.
    [[nodiscard]] int writeCount() const;
    // The HID++ 1.0 code an empty or sleeping slot of the receiver answers.
    void setSlotError(std::uint8_t index, std::uint8_t code);
    void setModel(std::uint8_t index, Model model);
    [[nodiscard]] std::optional<Model> model(std::uint8_t index) const;
    // Another program writes a sector of the device at `index` and does not load it: the memory
    // holds the bytes, the settings in effect stay as loaded until the next activation.
    void writeUnloaded(std::uint8_t index, std::uint16_t address, Bytes bytes);
    [[nodiscard]] std::vector<Request> requests() const;
    void clearRequests();
    // Whether the unsolicited fan-out is offered on the transport face (default: yes).
    void setOffersUnsolicited(bool offers);
    void setRepeatsLastInput(bool repeats);
    void setConnection(std::optional<Connection> connection);
    // Called on every unanswered receive with the span waited.
    void setElapse(std::function<void(Seconds)> elapse);

    // Events with software id 0 from the device at `index`: battery (of its battery feature),
    // profile change and DPI stage (onboard profiles, events 0 and 1).
    void sendBatteryEvent(std::uint8_t index);
    void sendProfileEvent(std::uint8_t index);
    void sendStageEvent(std::uint8_t index);
    // The user presses button `button` (from 0) of the device at `index` in onboard mode: it
    // does what the button's binding in the settings in effect holds. A DPI up, down or cycle
    // moves the active stage (up and down stop at the ends, the cycle goes round); a profile
    // next, previous or cycle switches round the user profiles the directory enables whose
    // sectors pass their CRC, and the device loads the one it switches to. Each raises its
    // event; nothing the memory holds changes. Anything else does nothing, as does a press
    // while the power is cut.
    void press(std::uint8_t index, std::size_t button);
    // Any input report, as the device would send it.
    void sendReport(Bytes report);

    // ReportTransport
    [[nodiscard]] Status write(ByteView report) override;
    [[nodiscard]] Result<Bytes> receive(Seconds timeout) override;
    void discardPending() override;
    [[nodiscard]] std::shared_ptr<ReportObservers> unsolicited() const override;
    [[nodiscard]] bool repeatsLastInput() const override;
    [[nodiscard]] std::optional<Connection> connection() const override;

    // ReportEmulator
    void output(ByteView report) override;
    void setSink(Sink sink) override;
    void elapse(Seconds span) override;

  private:
    // The reports that answer one output report.
    [[nodiscard]] std::vector<Bytes> answerLocked(ByteView report);
    // The payload of a function, or an HID++ 2.0 error code; none: no reply at all.
    [[nodiscard]] std::optional<std::pair<Bytes, std::uint8_t>> executeLocked(
        std::uint8_t index, Model& model, std::uint16_t feature, const Request& request);
    [[nodiscard]] std::optional<std::uint8_t> indexOfLocked(const Model& model,
                                                            std::uint16_t feature) const;
    // The DPI the sensor runs (x, y): the active stage of the running profile's settings in
    // effect in onboard mode, else the host-mode values.
    [[nodiscard]] static std::pair<std::uint16_t, std::uint16_t> sensorOf(const Model& model);
    // A written DPI as the sensor stores it (clamped when the fault says so).
    [[nodiscard]] std::uint16_t clampedDPI(std::uint16_t dpi) const;
    // The onboard-profile functions and the memory.
    [[nodiscard]] std::optional<std::pair<Bytes, std::uint8_t>> onboardLocked(
        std::uint8_t index, Model& model, const Request& request);
    void emit(std::vector<Bytes> reports);
    void sendEvent(std::uint8_t index, std::uint16_t feature, std::uint8_t number);

    const Mode mode_;
    mutable std::mutex lock_;
    cobaltine::testing::ReportsDue due_;
    std::map<std::uint8_t, Model> devices_;
    std::map<std::uint8_t, std::uint8_t> slotErrors_;
    Faults faults_;
    std::vector<Request> requests_;
    // A memory write under way: its sector and the next byte position.
    struct Writing {
        std::uint8_t device;
        std::uint16_t address;
        std::size_t position;
    };
    std::optional<Writing> writing_;
    std::set<std::pair<std::uint8_t, std::uint16_t>> written_;  // since power-up
    int writeCount_ = 0;
    int sinceFaults_ = 0;
    bool isCut_ = false;
    bool repliesShortOnce_ = false;  // the reply being built goes out as a short report
    std::vector<Bytes> events_;      // events raised by the request being answered
    std::deque<Bytes> inbox_;
    std::shared_ptr<ReportObservers> observers_;
    bool offersUnsolicited_ = true;
    bool repeats_ = false;
    std::optional<Connection> connection_;
    std::function<void(Seconds)> elapse_;
    Sink sink_;
};

}  // namespace cobaltine::logitech

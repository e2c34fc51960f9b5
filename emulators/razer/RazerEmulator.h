#pragma once
// RazerEmulator: a simulated wired or receiver-connected Razer mouse or keyboard that answers the
// 90-byte reports over the same ControlTransport a channel is handed.
//
// Like the hardware, a request replaces the device's current report with its reply, and every
// receive gives that report until the next request. The device keeps its settings per store (0 is
// what is in effect, 1 to 8 are onboard profiles, answered only while stored): a write changes
// what the matching read returns, and selecting a DPI stage moves the DPI to that stage's. Each
// setting is kept across a power cycle or lost (back at its power-on value). Commands the model
// does not know are answered with its unknown-command status; a request of a known command whose
// data size is not the command's is refused (0x03).
//
// Faults are set on purpose: busy, stale and wrong-echo polls, corrupt replies, failing sends and
// receives, fixed statuses for a command, unanswered transaction ids, writes that do not stick or
// are clamped, a device asleep behind its receiver, and a power cut after a number of writes.
#include <climits>
#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "emulators/hid/ReportsDue.h"
#include "peripherals/Bytes.h"
#include "peripherals/contract/ControlTransport.h"
#include "peripherals/device/ClosedRange.h"
#include "peripherals/device/Connection.h"
#include "razer_protocol/ButtonAction.h"
#include "razer_protocol/FirmwareVersion.h"
#include "razer_protocol/PollingKind.h"
#include "razer_protocol/Report.h"

namespace cobaltine::razer {

class RazerEmulator final : public ControlTransport {
  public:
    // A count of faults that never runs out.
    static constexpr int always = INT_MAX;

    // A request of the command catalogue, by class and id.
    struct CommandID {
        std::uint8_t commandClass = 0;
        std::uint8_t commandID = 0;
        friend constexpr auto operator<=>(const CommandID&, const CommandID&) = default;
    };

    // The settings the device keeps; each is kept or lost across a power cycle.
    enum class Setting {
        dpi,
        dpiStages,
        freeSpin,
        acceleration,
        smartReel,
        idleSeconds,
        lowBattery,
        liftOff,
        indicators,
        pollingRate,  // the classic rate
        pollingSlot,  // the high-frequency slots: 0 in effect, 1 to 6 per profile
        activeProfile,
        profiles,  // which profiles are stored
        buttons,
        keys,
        brightness,  // per store and lighting zone
        effect,
        actuation,  // per profile and analog key, addressed as {profile, key}
        rapidTrigger,
        continuousRapidTrigger,  // per profile
        snapTap,
    };

    // One lighting zone and how it starts after power-on.
    struct Light {
        std::uint8_t zone = 0;
        std::uint8_t brightness = 255;
        Bytes effect{0x03};       // the effect's parameter bytes (spectrum)
        bool readsEffect = true;  // false: reads of its effect are refused
        // False for a zone that reads as any other but answers writes of its brightness and
        // effect with the unknown-command status, changing nothing.
        bool takesWrites = true;
    };

    // What the device is and how it starts after power-on.
    struct Model {
        std::string name;
        std::optional<int> productID;
        FirmwareVersion firmware{1, 5};
        std::string serial;
        Connection connection = Connection::wired;  // wired, or wireless behind a receiver
        bool isKeyboard = false;
        std::set<CommandID> commands;       // the commands it knows
        std::uint8_t unknownStatus = 0x05;  // the answer to any other command (0x05 or 0x03)
        std::set<std::uint8_t> transactionIDs{0x1F};  // the ids it answers
        bool answersOtherIDs = true;  // other ids get 0x04; false: they get no reply at all
        std::set<Setting> lost;       // back at their power-on values after a power cycle

        std::uint8_t batteryLevel = 0xCC;  // 0...255 (80 %)
        bool isCharging = false;
        std::uint8_t layout = 0x01;
        PollingKind polling = PollingKind::classic;
        int pollingHertz = 1000;
        // The rate of a profile's polling slot (1 to 6) where it is not `pollingHertz`; the
        // rate in use (slot 0) is the active profile's.
        std::map<std::uint8_t, int> profileHertz;
        int dpi = 1600;
        int verticalDPI = 1600;
        std::vector<int> stages{400, 800, 1600, 3200};
        std::uint8_t activeStage = 3;
        int idleSeconds = 300;
        int lowBatteryPercent = 10;
        int liftOff = 1;
        std::vector<std::uint8_t> indicators{0x01, 0x02, 0x03};
        std::map<std::uint8_t, bool> wheel;  // by read id: 0x94 free spin, 0x96, 0x97
        std::set<std::uint8_t> storedProfiles{1};
        std::uint8_t profileMaximum = 5;
        std::uint8_t activeProfile = 1;
        // The remappable buttons (or keys) with their factory actions, in the device's order.
        std::vector<std::pair<std::uint8_t, ButtonAction>> buttons;
        // The key ids a keyboard does not have (a macro key or a dial it lacks): reads and writes
        // of them are refused (0x03). A keyboard answers every other key id.
        std::set<std::uint8_t> absentKeys;
        std::vector<Light> lights;  // in the order the zone list gives them
        bool listsZones = true;     // answers the zone list; false: refuses it
        // The analog keys (none without them), the actuation points they accept, and every
        // key's travel after power-on (tenths of a millimetre).
        std::vector<std::uint8_t> travelKeys;
        ClosedRange actuation{1, 40};
        int actuationTenths = 15;
        bool isRapidTriggerOn = false;
        int rapidTriggerTenths = 3;
        // What a profile created in a slot holds instead of the factory actions, by slot.
        std::map<std::uint8_t, std::vector<std::pair<std::uint8_t, ButtonAction>>> created;

        // The Naga V3 Pro on its cable, and the same mouse through its receiver.
        [[nodiscard]] static Model nagaV3ProWired();
        [[nodiscard]] static Model nagaV3ProReceiver();
        // A keyboard with the 8000 Hz polling slots (Huntsman V3 Pro Tenkeyless 8KHz).
        [[nodiscard]] static Model highFrequencyKeyboard();
        // A mouse whose product id the system does not learn.
        [[nodiscard]] static Model withoutProductID();
        // The Naga V3 Pro on its cable with its logo and wheel lit; it does not list its zones.
        [[nodiscard]] static Model litMouse();
        // The 8000 Hz keyboard with its analog keys and a lit backlight and logo.
        [[nodiscard]] static Model analogKeyboard();
    };

    // How the device answers one command for a while.
    struct Answer {
        std::uint8_t status = 0x03;
        int times = always;
    };

    // How the device answers block writes of one button or key id.
    struct ButtonWrite {
        enum class Kind {
            refused,    // status 0x03
            notStored,  // accepted but not kept: a read gives the previous action
            timeout,    // status 0x04, as an unanswered request
        };
        Kind kind = Kind::refused;
        std::optional<std::uint8_t> store{};  // only writes to this store; none: every store
    };

    // How the device misbehaves; none of it by default. Counts run down poll by poll (or
    // request by request, or write by write) and are left as they are at `always`.
    struct Faults {
        int busy = 0;  // polls answered 0x01
        // Polls answered with an earlier reply. A write of a command written before is not
        // taken, and the polls show the reply to the previous write of that command (its
        // acknowledgement); any other request is taken, and the polls show the reply to the
        // command before it, then its own.
        int stale = 0;
        int wrongEcho = 0;  // polls whose reply's first argument differs from the request's
        int corrupt = 0;    // polls whose reply has a broken checksum
        int failedSends = 0;
        int failedReceives = 0;
        std::map<CommandID, Answer> answers{};  // requests of the command get this status
        std::set<Setting> notStored{};          // writes accepted but not kept
        std::map<Setting, int> clamps{};        // values kept at most at this limit
        bool isAsleep = false;                  // 0x04 to everything until woken
        std::optional<int> powerCutAfter{};     // accepted writes before every send fails
        std::map<std::uint8_t, ButtonWrite> buttonWrites{};  // by button or key id
    };

    explicit RazerEmulator(Model model);

    [[nodiscard]] const Model& model() const { return model_; }

    void setFaults(Faults faults);
    [[nodiscard]] Faults faults() const;
    // Power goes and comes back: the device answers again, lost settings are back at their
    // power-on values, kept ones stay. Faults are cleared.
    void powerCycle();
    [[nodiscard]] bool isPowered() const;

    // Every request the device received, in order.
    [[nodiscard]] std::vector<Report> requests() const;
    // Write requests the device accepted (status 0x02).
    [[nodiscard]] int writeCount() const;
    // The bytes a read of the setting returns now (the address bytes first); none when unset.
    [[nodiscard]] std::optional<Bytes> stored(Setting setting, const Bytes& address) const;
    // Everything a read can return now, by class, read id and address.
    [[nodiscard]] std::map<Bytes, Bytes> contents() const;
    // The test side sets what a read returns: each value of `contents` replaces the one kept by
    // its class, read id and address, as a write of it would have left it.
    void setContents(const std::map<Bytes, Bytes>& contents);
    // Whether the device runs what its active profile holds: a mouse runs the button actions in
    // effect (store 0), which must be the active profile's; a keyboard with polling slots runs
    // the rate of slot 0, which must be its active profile's slot's. A keyboard runs its active
    // profile's keys as they are.
    [[nodiscard]] bool runsActiveProfile() const;

    // The user presses a button (or key) on the device, which does what its action in effect
    // holds (a mouse's in store 0, a keyboard's in its active profile); see
    // RazerEmulatorPresses.cpp. Nothing happens without power or for a button it lacks.
    void press(std::uint8_t id);
    // `action` runs once `writes` more writes are accepted (as powerCutAfter counts them), right
    // after the last of them, with the device free to be called (a press while the program
    // writes). A power cycle drops it.
    void afterWrites(int writes, std::function<void()> action);

    [[nodiscard]] AnyStatus send(ByteView report) override;
    [[nodiscard]] AnyResult<Bytes> receive() override;

  private:
    // send() under the device's lock.
    [[nodiscard]] AnyStatus take(ByteView report);
    struct Register;
    [[nodiscard]] static const std::vector<Register>& registers();
    [[nodiscard]] static const Register* registerOf(std::uint8_t commandClass,
                                                    std::uint8_t commandID);
    [[nodiscard]] static const Register& registerOf(Setting setting);
    // Whether a value is kept per store: the first byte of its address is the store.
    [[nodiscard]] static bool isPerStore(const Bytes& key);
    // Where a value of the setting is kept, by the leading argument bytes that address it.
    [[nodiscard]] static Bytes keyOf(Setting setting, ByteView address);

    void powerOn();
    // A block write that a button-write fault answers (RazerEmulatorButtons.cpp).
    [[nodiscard]] std::optional<Report> answerButtonWrite(const Report& request) const;
    [[nodiscard]] Report answer(const Report& request);
    // Whether the request's data size is one its command is sent with (RazerEmulatorSizes.cpp);
    // true for commands the device has no size for.
    [[nodiscard]] static bool hasCommandSize(const Report& request);
    // DPI stages (RazerEmulatorStages.cpp): whether the arguments of a stages write hold a list
    // the device takes, and the active stage of a kept list becoming the store's DPI.
    [[nodiscard]] static bool isStageList(const Report& request);
    void selectStage(const Bytes& stages);
    [[nodiscard]] std::optional<Bytes> readOnly(const Report& request) const;
    [[nodiscard]] bool isAddressable(const Register& entry, ByteView address) const;
    [[nodiscard]] std::optional<std::uint8_t> changeProfiles(const Report& request);
    // The profile's values become the settings in effect (store 0 and polling slot 0).
    void activate(std::uint8_t profile);
    // What the device's own buttons do (RazerEmulatorPresses.cpp): the active stage moved by a
    // DPI button, the profile switched by a profile button.
    void moveStage(ButtonAction::Case direction);
    void switchProfile(std::optional<std::uint8_t> to);
    [[nodiscard]] Bytes clamped(Setting setting, Bytes value) const;
    [[nodiscard]] bool isStore(std::uint8_t store) const;
    // The setting a request of the command reads or writes; none for other commands.
    [[nodiscard]] static std::optional<Setting> settingOf(std::uint8_t commandClass,
                                                          std::uint8_t commandID);
    [[nodiscard]] static Report replyTo(const Report& request, std::uint8_t status,
                                        ByteView arguments);

    // Lighting (RazerEmulatorLighting.cpp): the zone list and zones whose effect is not read.
    void powerOnLights(const std::vector<std::uint8_t>& stores);
    [[nodiscard]] std::optional<Report> answerLighting(const Report& request) const;
    // Analog keys (RazerEmulatorKeys.cpp): batches of per-key records read and written at once.
    void powerOnKeys(const std::vector<std::uint8_t>& stores);
    [[nodiscard]] std::optional<Report> answerTravel(const Report& request);

    const Model model_;
    mutable std::mutex lock_;
    cobaltine::testing::ReportsDue due_;
    Faults faults_;
    bool isPowered_ = true;
    std::map<Bytes, Bytes> values_;   // by class, read id and address: what a read returns
    std::map<Bytes, Bytes> powerOn_;  // the same after power-on
    std::set<std::uint8_t> storedProfiles_;
    Report current_;
    Report previous_;
    std::map<CommandID, Report> written_;  // the reply to the last write of each command
    std::vector<Report> requests_;
    int writes_ = 0;
};

}  // namespace cobaltine::razer

#pragma once
// TurtleBeachMouse: the device object of the ROCCAT Kone Pro Air (vendor 0x1E7D), reached over its
// vendor interface of 64-byte output and input reports on the cable or through its receiver.
// Building it sends nothing.
//
// The mouse keeps five profile slots. Every setting but the power-saving switch lives in one
// 112-byte profile record, so a write reads the active record, changes a copy and writes the
// whole record back as one journaled transaction ("p1" to "p5" by slot), after keeping the slot's
// original. Reading a stored profile other than the current one selects it for a moment; `home`
// remembers the profile to go back to when that second selection fails, and the next operation
// selects it first.
//
// It runs on the worker the store makes for it (".turtlebeach.device") and starts no thread; the
// pause between writes is injected.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "peripherals/Result.h"
#include "peripherals/contract/BluetoothProfile.h"
#include "peripherals/contract/HIDProfile.h"
#include "peripherals/contract/MonotonicClock.h"
#include "peripherals/contract/NotedReadings.h"
#include "peripherals/contract/ReadingNotes.h"
#include "peripherals/contract/ReportTransport.h"
#include "peripherals/contract/Sourced.h"
#include "peripherals/device/ClosedRange.h"
#include "peripherals/device/DPIRange.h"
#include "peripherals/device/JournaledDevice.h"
#include "peripherals/device/LiftOffState.h"
#include "peripherals/device/LightZone.h"
#include "peripherals/device/LightingDevice.h"
#include "peripherals/device/Peripheral.h"
#include "peripherals/device/PersistentDevice.h"
#include "peripherals/device/PointerDevice.h"
#include "peripherals/device/PowerDevice.h"
#include "peripherals/device/ProbingDevice.h"
#include "peripherals/device/ProfileDevice.h"
#include "peripherals/device/RateDevice.h"
#include "peripherals/device/RestorableDevice.h"
#include "peripherals/device/SensorDevice.h"
#include "peripherals/device/SwitchDevice.h"
#include "peripherals/files/OriginalStore.h"
#include "peripherals/files/PersistentStore.h"
#include "peripherals/files/Step.h"
#include "peripherals/files/UnitOriginals.h"
#include "peripherals/input/InputArchiveDevice.h"
#include "peripherals/input/SlotLabel.h"
#include "turtle_beach_device/KoneLink.h"
#include "turtle_beach_device/protocol/KoneProfile.h"
#include "turtle_beach_device/protocol/KoneSensor.h"

namespace cobaltine::turtlebeach {

class TurtleBeachMouse final : public Peripheral,
                               public NotedReadings,
                               public PointerDevice,
                               public RateDevice,
                               public PowerDevice,
                               public SensorDevice,
                               public SwitchDevice,
                               public LightingDevice,
                               public ProfileDevice,
                               public InputArchiveDevice,
                               public RestorableDevice,
                               public ProbingDevice,
                               public PersistentDevice,
                               public JournaledDevice {
  public:
    static constexpr int vendorID = 0x1E7D;
    static constexpr int slotCount = 5;
    // Input set ids of the Easy-Shift layers are the profile number plus this.
    static constexpr int layerOffset = 16;

    // One known model; every fact with where it was learnt.
    struct Model {
        Sourced<std::string> name;
        Sourced<std::optional<DPIRange>> range;
        Sourced<std::vector<std::optional<LightZone::Place>>> places;  // by zone id
        Sourced<std::vector<SlotLabel>> labels;                        // by button slot
        Sourced<std::vector<std::pair<std::uint8_t, LiftOffState::Height>>> liftOff;
        Sourced<ClosedRange> debounce;          // milliseconds
        Sourced<ClosedRange> idle;              // lighting idle seconds
        Sourced<std::optional<int>> bluetooth;  // the Bluetooth LE product id
    };

    // What one info request tells.
    struct Info {
        std::string firmware;
        int product = 0;
        bool isWireless = false;
        Kone::Sensor sensor;
    };

    // The five 5-byte table entries, slot 1 first.
    using Table = std::array<Bytes, slotCount>;

    // 50 to 19000 DPI in steps of 50.
    [[nodiscard]] static const DPIRange& range();
    // The known models by USB product id, built once.
    [[nodiscard]] static const std::map<int, Model>& models();
    // The HID profiles of the cable's and the receiver's interface, and the Bluetooth LE battery
    // profile of the family's mice; each built once.
    [[nodiscard]] static const HIDProfile& profile();
    [[nodiscard]] static const HIDProfile& receiver();
    [[nodiscard]] static const BluetoothProfile& bluetooth();

    TurtleBeachMouse(std::shared_ptr<ReportTransport> transport, const std::string& name,
                     std::string unit, std::shared_ptr<OriginalStore> originals,
                     KoneLink::Pause pause = KoneLink::sleeping(),
                     std::shared_ptr<const MonotonicClock> clock = MonotonicClock::system());

    [[nodiscard]] const std::string& listedName() const { return listedName_; }
    [[nodiscard]] const std::string& unit() const { return unit_; }
    [[nodiscard]] std::optional<int> product() const { return product_; }
    [[nodiscard]] std::optional<int> home() const { return home_; }
    [[nodiscard]] const Model* model() const;
    [[nodiscard]] KoneLink& link() { return link_; }

    // Peripheral
    [[nodiscard]] Result<PeripheralIdentity> identify() override;
    [[nodiscard]] Result<std::optional<BatteryStatus>> battery() override;
    [[nodiscard]] std::vector<std::string> report() override;
    [[nodiscard]] std::string workerSuffix() const override { return ".turtlebeach.device"; }

    // NotedReadings
    [[nodiscard]] ReadingNotes& readings() const override { return *readings_; }

    // PointerDevice
    [[nodiscard]] Result<PointerSettings> pointerSettings() override;
    [[nodiscard]] Status setDPI(int dpi, std::optional<int> vertical) override;
    [[nodiscard]] Status setDPIStages(const DPIStages& stages) override;
    [[nodiscard]] Status setLiftOff(int level) override;

    // RateDevice
    [[nodiscard]] Result<std::optional<RateState>> rateState() override;
    [[nodiscard]] Status setPollingRate(PollingRate rate) override;

    // PowerDevice: the power-saving switch only.
    [[nodiscard]] Result<PowerState> powerState() override;
    [[nodiscard]] Status setPower(PowerSetting setting, int value) override;
    [[nodiscard]] Status setPower(PowerSwitch power, bool isOn) override;

    // SensorDevice: angle snapping.
    [[nodiscard]] Result<SensorState> sensorState() override;
    [[nodiscard]] Status setSensor(SensorSetting setting, int value) override;

    // SwitchDevice: the debounce time, the same in every profile.
    [[nodiscard]] Result<SwitchState> switchState() override;
    [[nodiscard]] Status setSwitch(SwitchSetting setting, int value) override;

    // LightingDevice: two zones that always show the same effect.
    [[nodiscard]] Result<LightingState> lightingState() override;
    [[nodiscard]] Status setBrightness(int value, const std::vector<LightZone>& zones,
                                       std::optional<int> profile) override;
    [[nodiscard]] Status setEffect(const LightEffect& effect, const std::vector<LightZone>& zones,
                                   std::optional<int> profile) override;
    [[nodiscard]] Status setLightIdle(int seconds, std::optional<LightEffect::Kind> effect,
                                      std::optional<int> profile) override;

    // ProfileDevice: profiles are made at the end of a gapless run from 1, only the last one is
    // deleted, never the current one.
    [[nodiscard]] Result<std::optional<ProfileState>> profileState() override;
    [[nodiscard]] Status activateProfile(int number) override;
    [[nodiscard]] Status createProfile(int number) override;
    [[nodiscard]] Status deleteProfile(int number) override;

    // InputMapDevice and InputArchiveDevice: set p is profile p's buttons, p + 16 its Easy-Shift
    // layer; the archive is "CBT", version 1, and 5 bytes per button.
    [[nodiscard]] Result<std::optional<InputLayout>> inputLayout() override;
    [[nodiscard]] Result<InputTable> inputTable(int set) override;
    [[nodiscard]] Status setInput(const InputEntry& entry, int set) override;
    [[nodiscard]] Result<std::optional<std::vector<InputEntry>>> inputSnapshot(InputSnapshot which,
                                                                               int set) override;
    [[nodiscard]] Result<Bytes> inputArchive(const std::vector<InputEntry>& entries,
                                             int set) override;
    [[nodiscard]] Result<std::vector<InputEntry>> inputEntries(const Bytes& archive,
                                                               int set) override;

    // RestorableDevice
    // Whether some slot differs from its kept original, so that a restore would write it: judged
    // at every ask from the table and the running slot as the mouse holds them now.
    [[nodiscard]] Result<bool> canRestore() override;
    [[nodiscard]] Status restoreOriginal() override;

    // ProbingDevice, PersistentDevice
    [[nodiscard]] Status rewrite(const Stored& key) override;
    [[nodiscard]] Result<std::set<Stored>> persistent() override;

    // JournaledDevice
    [[nodiscard]] Result<Journal::State> journalState() override;
    [[nodiscard]] Result<Recovery> recoverJournal() override;
    [[nodiscard]] Status setJournalAside() override;

    // The profile store underneath the operations.
    [[nodiscard]] Result<Info> info();
    [[nodiscard]] Result<Table> table();
    [[nodiscard]] static std::vector<int> used(const Table& table);
    [[nodiscard]] Status point(int number);
    [[nodiscard]] Result<Kone::Profile> selected(int number, const Table& table);
    [[nodiscard]] Result<Kone::Profile> stored(int number, const Table& table);
    [[nodiscard]] Result<Kone::Profile> active();
    [[nodiscard]] Result<Bytes> contents(int number);
    [[nodiscard]] Status store(const Bytes& bytes, int number);
    [[nodiscard]] static bool isSound(const Bytes& bytes, int number);
    // Whether two contents of a slot hold the same settings: records compare in their steady
    // form, so the light bytes the mouse moves by itself are no difference.
    [[nodiscard]] static bool isAlike(const Bytes& a, const Bytes& b);
    // The journaled step that writes slot `number`, planned from `over` (its base) when given.
    // Its read takes the light bytes the mouse turns by itself from the wanted record, from
    // `over`, or from the slot as the step first read it, whichever shows the slot's effect, so
    // that each side reads alike on every read.
    [[nodiscard]] Step step(int number, Bytes bytes, const std::optional<Kone::Profile>& over);
    [[nodiscard]] Status write(const Step& step);
    [[nodiscard]] Result<UnitOriginals> copies() const;
    [[nodiscard]] Status describe(std::vector<std::string>& lines);

  private:
    // Selects the profile left behind by a failed switch back, before anything else.
    [[nodiscard]] Status recoverHome();
    // The info after the home recovery: how every reading operation begins.
    [[nodiscard]] Result<Info> current();
    // Reads one block of the selected profile, cut to its length.
    [[nodiscard]] Result<Bytes> readBlock(Kone::Block block);
    // The change pattern: reads the active record, lets `edit` change a copy, writes it unless
    // nothing changed.
    [[nodiscard]] Status change(const std::function<Status(Kone::Profile&)>& edit);
    [[nodiscard]] Status activate(const Kone::Profile& record);
    [[nodiscard]] Status save(bool on);
    // The steps that put back every slot that differs from its kept original: whole records
    // first, then emptied slots. notSupported without any kept original. `everySlot` reads every
    // stored profile that has an original; `runningSlot` reads the table and the running slot,
    // and takes another stored profile as its last read found it where one did since the last
    // write (reading it switches the mouse to it, which a reading must not do).
    enum class Reading { everySlot, runningSlot };
    [[nodiscard]] Result<std::vector<Step>> restoration(Reading reading);
    // Several slots written as one transaction; nothing without steps.
    [[nodiscard]] Status transaction(const std::vector<Step>& steps);
    // Writes the active record back unchanged when `keeps` accepts its sensor block.
    [[nodiscard]] Status resend(const std::function<bool(Kone::Sensor&)>& keeps);

    std::shared_ptr<ReadingNotes> readings_;
    KoneLink link_;
    std::string listedName_;
    std::string unit_;
    std::shared_ptr<OriginalStore> originals_;
    std::optional<int> product_;
    std::optional<int> home_;
    // Per slot, whether it differed from its kept original when last read; emptied by every
    // write.
    std::map<int, bool> judged_;
};

}  // namespace cobaltine::turtlebeach

#pragma once
// Kone2Mouse: the device object of the ROCCAT Kone II (vendor 0x10F5, product 0x5008, wired). It
// owns one Kone2Link to the mouse's memory blocks: one global block and, for each of five
// profiles, a settings block and a buttons block, each read and written whole. Building it sends
// nothing.
//
// It runs on the worker the store makes for it (".turtlebeach.kone2") and starts no thread.
// listing, readings and battery touch neither the device nor the pass cache.
//
// Every block write is a one-step transaction of the unit's journaled store ("g", "s0" to "s4",
// "b0" to "b4"): the block's original is kept before the first write, the journal names the
// old and new bytes, and a write cut short leaves the journal pending for recoverJournal.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "peripherals/Result.h"
#include "peripherals/contract/FeatureExchange.h"
#include "peripherals/contract/FeatureProfile.h"
#include "peripherals/contract/ListedDevice.h"
#include "peripherals/contract/NotedReadings.h"
#include "peripherals/contract/ReadingNotes.h"
#include "peripherals/contract/Sourced.h"
#include "peripherals/device/ClosedRange.h"
#include "peripherals/device/DPIRange.h"
#include "peripherals/device/EffectOption.h"
#include "peripherals/device/JournaledDevice.h"
#include "peripherals/device/LiftOffState.h"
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
#include "peripherals/device/SnapshotDevice.h"
#include "peripherals/device/SwitchDevice.h"
#include "peripherals/files/OriginalStore.h"
#include "peripherals/files/PersistentStore.h"
#include "peripherals/files/Step.h"
#include "peripherals/input/InputArchiveDevice.h"
#include "peripherals/input/InputMapDevice.h"
#include "peripherals/input/InputSnapshot.h"
#include "peripherals/input/SlotName.h"
#include "turtle_beach_device/Kone2Link.h"
#include "turtle_beach_device/protocol/Kone2.h"
#include "turtle_beach_device/protocol/Swarm2Button.h"

namespace cobaltine::turtlebeach {

class Kone2Mouse final : public Peripheral,
                         public NotedReadings,
                         public PointerDevice,
                         public RateDevice,
                         public SensorDevice,
                         public SwitchDevice,
                         public PowerDevice,
                         public LightingDevice,
                         public ProfileDevice,
                         public InputArchiveDevice,
                         public RestorableDevice,
                         public JournaledDevice,
                         public PersistentDevice,
                         public ProbingDevice,
                         public ListedDevice,
                         public SnapshotDevice {
  public:
    static constexpr int vendorID = 0x10F5;

    // One known product; every fact with where it was learnt.
    struct Model {
        Sourced<std::string> name;
        Sourced<std::optional<DPIRange>> range;
        Sourced<std::vector<int>> rates;  // hertz
        Sourced<std::map<int, SlotName>> labels;
        Sourced<std::map<int, SlotName>> deduced;  // only where `labels` names no slot
        Sourced<std::vector<EffectOption>> effects;
        Sourced<ClosedRange> idle;      // minutes
        Sourced<ClosedRange> debounce;  // milliseconds
        Sourced<std::vector<LiftOffState::Height>> liftOff;
    };

    // The blocks read since the pass began, by region name, and the active index once read.
    struct Pass {
        std::map<std::string, Bytes> regions;
        std::optional<int> active;
    };

    // The known products by product id, built once.
    [[nodiscard]] static const std::map<int, Model>& models();
    // The feature profile of the mouse's vendor interface (0xFF01:1), built once.
    [[nodiscard]] static const FeatureProfile& profile();
    // The brands a listed name may begin with.
    [[nodiscard]] static const std::vector<std::string>& brands();

    Kone2Mouse(std::shared_ptr<FeatureExchange> exchange, int productID, const std::string& name,
               const std::string& unit, std::shared_ptr<OriginalStore> originals,
               Kone2Link::Pause pause = Kone2Link::sleeping());

    [[nodiscard]] const Model* model() const;
    [[nodiscard]] int productID() const { return productID_; }
    [[nodiscard]] const std::string& listedName() const { return listedName_; }
    [[nodiscard]] Kone2Link& link() const { return *link_; }
    [[nodiscard]] PeripheralIdentity identity(std::optional<std::string> firmware) const;

    // Peripheral
    [[nodiscard]] Result<PeripheralIdentity> identify() override;
    // No battery, asked of no one.
    [[nodiscard]] Result<std::optional<BatteryStatus>> battery() override { return std::nullopt; }
    [[nodiscard]] std::vector<std::string> report() override;
    [[nodiscard]] std::string workerSuffix() const override { return ".turtlebeach.kone2"; }

    // NotedReadings, ListedDevice
    [[nodiscard]] ReadingNotes& readings() const override { return *readings_; }
    [[nodiscard]] PeripheralIdentity listing() const override { return identity(std::nullopt); }

    // SnapshotDevice: a pass reads each block at most once.
    void beginPass() override { pass_ = Pass{}; }
    void endPass() override { pass_.reset(); }

    // The reading primitives, through the pass cache.
    [[nodiscard]] Result<int> active();
    [[nodiscard]] Result<Bytes> contents(Kone2::Block block, int profile);
    [[nodiscard]] Result<Bytes> global();

    // The write primitives. A step's write refuses unsound bytes with `invalidValue`; a settings
    // step settles by re-activating its profile when it is the active one and changed.
    [[nodiscard]] Step step(Kone2::Block block, int profile, Bytes wanted);
    [[nodiscard]] Step globalStep(Bytes wanted);
    [[nodiscard]] Status reload(int profile, bool changed);
    // The settle of a settings block recovered from the journal, rolled back or found whole on
    // its new side: activates `profile` again when the block changed and the mouse runs it; a
    // profile the mouse lands on instead stays, as the user's pick.
    [[nodiscard]] Status reinstate(int profile, bool changed);
    // The index of the profile the mouse runs, read from the mouse (not the pass).
    [[nodiscard]] Result<int> running();
    // Activates `profile` and gives the index the mouse reports afterwards; the pass is emptied.
    [[nodiscard]] Result<int> switchTo(int profile);
    // Activates `profile` again after an activation landed elsewhere; true when the mouse then
    // reports it active.
    [[nodiscard]] bool putBack(int profile);
    // The journaled write of one step; the pass is emptied whatever the outcome.
    [[nodiscard]] Status write(const Step& step);
    // Edits the active profile's settings block and writes it when it changed.
    [[nodiscard]] Status change(const std::function<Status(Bytes&)>& edit);
    // The active profile's settings block, `invalidResponse` when unsound.
    [[nodiscard]] Result<Bytes> activeSettings();

    // PointerDevice
    [[nodiscard]] Result<PointerSettings> pointerSettings() override;
    [[nodiscard]] Status setDPI(int dpi, std::optional<int> vertical) override;
    [[nodiscard]] Status setDPIStages(const DPIStages& stages) override;
    [[nodiscard]] Status setLiftOff(int level) override;

    // RateDevice
    [[nodiscard]] Result<std::optional<RateState>> rateState() override;
    [[nodiscard]] Status setPollingRate(PollingRate rate) override;

    // SensorDevice: angle snapping.
    [[nodiscard]] Result<SensorState> sensorState() override;
    [[nodiscard]] Status setSensor(SensorSetting setting, int value) override;

    // SwitchDevice: the debounce time.
    [[nodiscard]] Result<SwitchState> switchState() override;
    [[nodiscard]] Status setSwitch(SwitchSetting setting, int value) override;

    // PowerDevice: the light-off time of the active profile, in whole minutes.
    [[nodiscard]] Result<PowerState> powerState() override;
    [[nodiscard]] Status setPower(PowerSetting setting, int seconds) override;
    using PowerDevice::setPower;

    // LightingDevice: one effect and brightness per profile, shown as three zones that are
    // always changed together.
    [[nodiscard]] Result<LightingState> lightingState() override;
    [[nodiscard]] Status setBrightness(int value, const std::vector<LightZone>& zones,
                                       std::optional<int> profile) override;
    [[nodiscard]] Status setEffect(const LightEffect& effect, const std::vector<LightZone>& zones,
                                   std::optional<int> profile) override;
    // Applies an edit of the active profile's settings block for all three zones at once:
    // `invalidValue` for any other zones or when the edit cannot apply, `stale` for a profile
    // number that is not the active one.
    [[nodiscard]] Status relight(const std::vector<LightZone>& zones, std::optional<int> profile,
                                 const std::function<bool(Bytes&)>& edit);

    // ProfileDevice: five fixed profiles, numbered 1 to 5 (index 0 to 4 on the mouse).
    static const std::vector<int>& slots();
    [[nodiscard]] Result<std::optional<ProfileState>> profileState() override;
    // Refuses a target whose slot 0 is not the left click before any write; an activation that
    // lands on a third profile is put back, or reported `damaged` when that fails.
    [[nodiscard]] Status activateProfile(int number) override;
    [[nodiscard]] Status createProfile(int) override { return fail(PeripheralError::notSupported); }
    [[nodiscard]] Status deleteProfile(int) override { return fail(PeripheralError::notSupported); }

    // InputMapDevice: set n is profile n's twelve buttons, set n + 16 its Easy-Shift layer. Only
    // the active profile's sets are edited (`stale` otherwise), slot 0 keeps the left click.
    [[nodiscard]] Result<std::optional<InputLayout>> inputLayout() override;
    [[nodiscard]] Result<InputTable> inputTable(int set) override;
    [[nodiscard]] Status setInput(const InputEntry& entry, int set) override;
    // The set's entries before the application first changed them: those of the kept original
    // buttons block when it is sound, else the current table; none for the factory kind.
    [[nodiscard]] Result<std::optional<std::vector<InputEntry>>> inputSnapshot(InputSnapshot kind,
                                                                              int set) override;
    // The "CBK2" archive of entries for a set, and its reader: `invalidValue` for a malformed
    // archive or a slot above 11, `notSupported` for another version. No device traffic.
    [[nodiscard]] Result<Bytes> inputArchive(const std::vector<InputEntry>& entries,
                                             int set) override;
    [[nodiscard]] Result<std::vector<InputEntry>> inputEntries(const Bytes& archive,
                                                               int set) override;
    // The profile index of a set id: id - 17 above 16, else id - 1 (not checked).
    [[nodiscard]] static int profileOfSet(int set);
    // The record of an action for a profile index: a plain key is 00 u 00 06, every other action
    // goes through the shared record codec; none when it has no record.
    [[nodiscard]] static std::optional<Swarm2::Button::Record> buttonRecord(
        const InputAction& action, int profile);

    // Whether a buttons block's slot 0 holds the left click (its sum is not checked).
    [[nodiscard]] static bool primaryIsLeftClick(const Bytes& buttons);

    // RestorableDevice: the global block and the active profile's settings and buttons blocks go
    // back to their kept originals in one transaction. Kept originals that are not sound blocks
    // are ignored; buttons without a left click on slot 0 are never written (`notSupported`).
    [[nodiscard]] Result<bool> canRestore() override;
    [[nodiscard]] Status restoreOriginal() override;
    // The steps that put a profile's blocks and the global block back to their sound kept
    // originals, in the order global, settings, buttons; none where the mouse holds them already.
    [[nodiscard]] Result<std::vector<Step>> changed(int profile);

    // PersistentDevice: every setting the mouse keeps in its blocks. No device traffic.
    [[nodiscard]] Result<std::set<Stored>> persistent() override;
    // ProbingDevice: writes the block that holds a setting again with its current bytes;
    // `notSupported` for a setting it does not keep or whose current bytes are out of range.
    [[nodiscard]] Status rewrite(const Stored& key) override;

    // The diagnostic lines: product and firmware, the info report, the active profile, its
    // settings and buttons blocks and the global block. The lines so far stay on a failure.
    [[nodiscard]] Status describe(std::vector<std::string>& lines);

    // JournaledDevice
    [[nodiscard]] Result<Journal::State> journalState() override;
    [[nodiscard]] Result<Recovery> recoverJournal() override;
    [[nodiscard]] Status setJournalAside() override;

    // The unit's journaled store ("kone2", the unit's serial); none without an originals store.
    [[nodiscard]] PersistentStore store() const;
    // A block's region name: its letter and the profile index ("s0", "b4").
    [[nodiscard]] static std::string regionName(Kone2::Block block, int profile);
    // The recovery step of a region name ("g", "s0" to "s4", "b0" to "b4"); none for any other
    // name. A settings block's step settles with `reinstate`.
    [[nodiscard]] std::optional<Step> regionStep(const std::string& region, Bytes wanted);

  private:
    void emptyPass();

    std::shared_ptr<ReadingNotes> readings_;
    std::shared_ptr<Kone2Link> link_;
    int productID_;
    std::string listedName_;
    std::string unit_;
    std::shared_ptr<OriginalStore> originals_;
    std::optional<Pass> pass_;
};

}  // namespace cobaltine::turtlebeach

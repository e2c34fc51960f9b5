#pragma once
// CorsairPeripheral: the device object of one Corsair vendor HID interface (usage page 0xFF42,
// usage 1): a wired mouse or keyboard, or a wireless receiver with a mouse or keyboard behind it.
// It owns the BragiLink to the device. Building it sends nothing; the product id and the model
// are read on first need and kept.
//
// It runs on the worker the store makes for it (".corsair.device") and starts no thread of its
// own: every operation runs there, one at a time, so its fields need no lock. listing and
// readings touch only constant fields and the reading log, which locks itself.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "corsair_device/BragiLink.h"
#include "corsair_device/CorsairFileBranch.h"
#include "corsair_device/CorsairFileChange.h"
#include "corsair_device/CorsairFileTree.h"
#include "corsair_device/CorsairPointer.h"
#include "corsair_device/CorsairStages.h"
#include "corsair_device/files/BragiProfile.h"
#include "peripherals/Result.h"
#include "peripherals/contract/BluetoothProfile.h"
#include "peripherals/contract/HIDProfile.h"
#include "peripherals/contract/ListedDevice.h"
#include "peripherals/contract/NotedReadings.h"
#include "peripherals/contract/ReadingNotes.h"
#include "peripherals/contract/Sourced.h"
#include "peripherals/device/AnalogKeyDevice.h"
#include "peripherals/device/ClosedRange.h"
#include "peripherals/device/DPIRange.h"
#include "peripherals/device/JournaledDevice.h"
#include "peripherals/device/LightingDevice.h"
#include "peripherals/device/LightZone.h"
#include "peripherals/device/Peripheral.h"
#include "peripherals/device/PersistentDevice.h"
#include "peripherals/device/PointerDevice.h"
#include "peripherals/device/PowerDevice.h"
#include "peripherals/device/ProbingDevice.h"
#include "peripherals/device/ProfileDevice.h"
#include "peripherals/device/ProfileState.h"
#include "peripherals/device/RateDevice.h"
#include "peripherals/device/RestartingDevice.h"
#include "peripherals/device/RestorableDevice.h"
#include "peripherals/device/SensorDevice.h"
#include "peripherals/device/SnapshotDevice.h"
#include "peripherals/device/SwitchDevice.h"
#include "peripherals/files/Journal.h"
#include "peripherals/files/OriginalStore.h"
#include "peripherals/files/PersistentStore.h"
#include "peripherals/files/Step.h"
#include "peripherals/files/UnitOriginals.h"
#include "peripherals/input/InputAction.h"
#include "peripherals/input/InputArchiveDevice.h"
#include "peripherals/input/InputEntry.h"
#include "peripherals/input/InputLayout.h"
#include "peripherals/input/InputSnapshot.h"
#include "peripherals/input/InputTable.h"
#include "peripherals/input/KeyboardArrangement.h"
#include "peripherals/input/KeyboardDistributionDevice.h"
#include "peripherals/input/SoftwareKeysDevice.h"
#include "peripherals/input/SlotName.h"
#include "peripherals/policies/LightGroups.h"

namespace cobaltine::corsair {

class CorsairPeripheral final : public Peripheral,
                                public NotedReadings,
                                public ListedDevice,
                                public PowerDevice,
                                public SensorDevice,
                                public SwitchDevice,
                                public PointerDevice,
                                public RateDevice,
                                public AnalogKeyDevice,
                                public JournaledDevice,
                                public LightingDevice,
                                public ProfileDevice,
                                public RestorableDevice,
                                public SoftwareKeysDevice,
                                public KeyboardDistributionDevice,
                                public InputArchiveDevice,
                                public PersistentDevice,
                                public RestartingDevice,
                                public ProbingDevice,
                                public SnapshotDevice {
  public:
    static constexpr int vendorID = 0x1B1C;

    // One button of a model and what it does from the factory.
    struct Button {
        SlotName label;
        InputAction action;
        friend bool operator==(const Button&, const Button&) = default;
    };

    // One known product; every fact with where it was learnt, every fact after `kind` optional.
    struct Model {
        Sourced<std::string> name;
        PeripheralKind kind;
        std::optional<Sourced<DPIRange>> range{};
        std::optional<Sourced<int>> profiles{};
        std::optional<Sourced<std::vector<std::optional<LightZone::Place>>>> places{};
        std::optional<Sourced<std::vector<Button>>> buttons{};
        std::optional<Sourced<int>> bluetooth{};  // the product id shown over Bluetooth LE
        std::optional<Sourced<KeyboardArrangement>> keys{};
        std::optional<Sourced<BragiProfile::AssignmentFormat>> remaps{};
        std::optional<Sourced<int>> brightnessStep{};  // percent between brightness levels
        std::optional<Sourced<std::set<int>>> lightings{};
    };

    // The catalogue's static values, each built once on first use and shared read-only.
    [[nodiscard]] static const HIDProfile& profile();
    [[nodiscard]] static const BluetoothProfile& bluetooth();
    [[nodiscard]] static const std::map<int, BluetoothModel>& bluetoothModels();
    [[nodiscard]] static const std::map<int, Model>& models();
    [[nodiscard]] static const std::vector<Sourced<std::set<int>>>& receiverLists();
    [[nodiscard]] static const std::set<int>& receivers();
    // The properties read while the device is held in host mode, in order.
    [[nodiscard]] static const std::vector<Bragi::Property>& hostRead();

    // What the device keeps to itself in device mode, read under host control.
    struct Hosted {
        std::map<Bragi::Property, Bytes> values;
        Bytes effect;  // the contents of file 0x6D60
        friend bool operator==(const Hosted&, const Hosted&) = default;
    };

    // The settings' tables: power switches and sensor settings to their toggles and properties,
    // and the ranges of the sensor settings that are not on or off.
    [[nodiscard]] static const std::map<PowerSwitch, Bragi::Toggle>& powerSwitches();
    [[nodiscard]] static const std::map<SensorSetting, Bragi::Property>& sensorProperties();
    [[nodiscard]] static const std::map<SensorSetting, Bragi::Toggle>& sensorToggles();
    [[nodiscard]] static const std::map<SensorSetting, ClosedRange>& sensorRanges();
    // The idle times offered, in seconds.
    static constexpr std::array<int, 6> idleChoices{60, 180, 300, 600, 900, 1800};

    // Never fails and sends nothing. `name` is the listed name; `isModel` hints a known model
    // (taken as wired unless it is a receiver); `unit` is the interface's serial text.
    CorsairPeripheral(std::shared_ptr<ReportTransport> transport, int length,
                      std::optional<std::string> name, bool isReceiver, bool isModel,
                      std::shared_ptr<OriginalStore> originals, std::string unit,
                      BragiLink::Pause pause = BragiLink::sleeping(),
                      std::shared_ptr<const MonotonicClock> clock = MonotonicClock::system());

    [[nodiscard]] const std::optional<std::string>& listedName() const { return listedName_; }
    [[nodiscard]] bool isReceiver() const { return isReceiver_; }
    [[nodiscard]] BragiLink& link() { return *link_; }

    // The model row of the device's product id; the vendor and product are read once (a read
    // that fails is tried again on the next call).
    [[nodiscard]] Result<const Model*> model();
    // The originals store bound to this unit; none without a store or a unit name yet.
    [[nodiscard]] std::optional<UnitOriginals> unitOriginals(int product) const;

    // What every edit of the stored profiles starts from: the unit's originals, the product id
    // and the active profile.
    struct Copies {
        UnitOriginals originals;
        int product = 0;
        BragiProfile stored;
    };
    // The key arrangement a keyboard model brings, and the assignment format it names.
    struct OwnKeys {
        KeyboardArrangement arrangement;
        std::optional<BragiProfile::AssignmentFormat> format;
    };
    // Names a file of one profile for its kept original and journal entry.
    using Namer = std::function<std::string(std::uint16_t)>;

    // The active profile, read from the file store and kept until `forget`, until the device
    // reports another active position, or until a hold begins. Another link to the unit, or
    // another program, may rewrite the files at any time and the device keeps no count of its
    // writes: every whole reading and every write that compares with the profile begins a hold,
    // and so starts from the files as the device holds them then. Between holds the profile is
    // the one the last reading or write found (what the window shows). Within one hold each
    // file is read once: a profile picked on the device meanwhile is loaded from its own files
    // and the list, profile files and serial the hold read already. A device whose active
    // position or files cannot be read has none, and keeps having none until one of those.
    [[nodiscard]] Result<std::optional<BragiProfile>> storedProfile();
    // A write's hold: what storedProfile read before it is dropped as it begins (unless a hold
    // is open already), so the write compares with the device's files as read within it.
    class Hold {
      public:
        explicit Hold(CorsairPeripheral& device);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

      private:
        CorsairPeripheral& device_;
    };
    // Drops the cached profile, its unit names and the other profiles' inputs.
    void forget();
    // How many input slots the assignment readers accept: 255 for keyboards, else 32.
    [[nodiscard]] Result<int> slotLimit();
    // The inputs of the profile at a 0-based position of the list; none outside it.
    [[nodiscard]] Result<std::optional<BragiProfile::Inputs>> inputs(int position);
    // The keys of a keyboard model that carries its own arrangement.
    [[nodiscard]] Result<std::optional<OwnKeys>> ownKeys();
    // The profiles the device shows and which may be selected, created or deleted (numbered
    // from 1).
    [[nodiscard]] Result<std::optional<ProfileState>> profileState() override;
    // None without an originals store, a Corsair product id, a profile or a unit name.
    [[nodiscard]] Result<std::optional<Copies>> copies();
    // `copies`, `stale` where the device no longer runs the profile at `position` (0-based): an
    // edit judged from what an earlier read of the running profile showed goes into that profile
    // or nowhere, never into one the user picked on the device since.
    [[nodiscard]] Result<std::optional<Copies>> copiesOf(int position);
    // Whether the active profile's files differ from their kept originals; set with the profile.
    [[nodiscard]] bool differs() const { return differs_; }

    // The naming of kept originals for the profile at `index` of `stored`: "0-f" for the list;
    // "<position in the kept list>-<id>" (the current position when no list is kept); "n<profile
    // file id>-<id>" for a profile the kept list does not hold. Ids in lowercase hexadecimal.
    [[nodiscard]] static Namer namer(const UnitOriginals& originals, int product, int index,
                                     const BragiProfile& stored);
    // The file id a region name ends in (its last hyphen-separated part, in hexadecimal).
    [[nodiscard]] static std::optional<std::uint16_t> file(std::string_view region);
    // Whether any original of the profile set is kept (no device traffic).
    [[nodiscard]] static bool kept(const UnitOriginals& originals, int product,
                                   const BragiProfile& stored);
    // A file's contents as the device holds them now; none where no file has the id.
    using Present = std::function<Result<std::optional<Bytes>>(std::uint16_t)>;
    // Whether a file with a kept original now reads differently, or a file this program made is
    // left where nothing listed names it; stops at the first difference. Without `present`, a
    // file that reads empty counts as absent.
    [[nodiscard]] static Result<bool> changed(const UnitOriginals& originals, int product,
                                              const BragiProfile& stored,
                                              const BragiProfile::Read& read,
                                              const Present& present = nullptr);

    // SnapshotDevice: a whole reading is one hold.
    void beginPass() override;
    void endPass() override;

    // Peripheral
    [[nodiscard]] Result<PeripheralIdentity> identify() override;
    [[nodiscard]] Result<std::optional<BatteryStatus>> battery() override;
    [[nodiscard]] std::vector<std::string> report() override;
    [[nodiscard]] std::string workerSuffix() const override { return ".corsair.device"; }

    // NotedReadings, ListedDevice
    [[nodiscard]] ReadingNotes& readings() const override { return *readings_; }
    [[nodiscard]] PeripheralIdentity listing() const override;

    // PowerDevice: the idle time (sleep, or savingSleep while saving is on), sleeping on or off,
    // and the power-saving switches.
    [[nodiscard]] Result<PowerState> powerState() override;
    [[nodiscard]] Status setPower(PowerSetting setting, int seconds) override;
    [[nodiscard]] Status setPower(PowerSwitch powerSwitch, bool isOn) override;
    [[nodiscard]] Status setPowerActive(PowerSetting setting, bool isActive) override;

    // SensorDevice: angle snapping, the snapping angle, the surface, motion sync, ripple control.
    [[nodiscard]] Result<SensorState> sensorState() override;
    [[nodiscard]] Status setSensor(SensorSetting setting, int value) override;

    // SwitchDevice: the Windows-key lock of keyboards.
    [[nodiscard]] Result<SwitchState> switchState() override;
    [[nodiscard]] Status setSwitch(SwitchSetting setting, int value) override;

    // Whether settings may be edited: a Corsair device running in its own mode (mode 1).
    [[nodiscard]] Result<bool> isDeviceMode();
    // A property read plainly; when the device does not report it in device mode, the value it
    // showed under host control (classic framing only); none when neither answers.
    [[nodiscard]] Result<std::optional<std::uint64_t>> kept(Bragi::Property property, int width);
    // What the device keeps to itself, read once under host control; none unless the device is
    // a Corsair one in device mode speaking the classic framing.
    [[nodiscard]] Result<std::optional<Hosted>> kept();

    // The one path property changes are written by: never to a device that is not a Corsair
    // one (`notSupported`). A resend is checked against the device just before its write
    // (BragiLink::apply).
    [[nodiscard]] Status apply(const std::vector<Bragi::Change>& changes,
                               BragiLink::Resending resending = BragiLink::Resending::no);
    // A keyboard or a mouse from what the device answers; `unknown` when it answers neither.
    [[nodiscard]] Result<PeripheralKind> detectedKind();

    // --- Pointer and polling rate (CorsairStagesPointer.cpp) ---
    // The stages live in properties, or in the active stored profile's properties file when the
    // device refuses the stage properties.
    using Stages = CorsairStages;
    using Pointer = CorsairPointer;

    [[nodiscard]] Result<PointerSettings> pointerSettings() override;
    [[nodiscard]] Status setDPI(int dpi, std::optional<int> vertical) override;
    [[nodiscard]] Status setDPIStages(const DPIStages& stages) override;
    [[nodiscard]] Status setLiftOff(int level) override;
    [[nodiscard]] Status setHoldStage(const HoldStage& hold) override;
    [[nodiscard]] Result<std::optional<RateState>> rateState() override;
    [[nodiscard]] Status setPollingRate(PollingRate rate) override;
    // One full pointer reading, from live stage properties or the stored profile; empty for a
    // known keyboard. A reading whose parts disagree (its DPI off its active stage, as a pick on
    // the mouse between them leaves it) is made again.
    [[nodiscard]] Result<Pointer> pointer();
    // One pass of that reading, which reads the DPI before the stages and the running profile.
    [[nodiscard]] Result<Pointer> pointerOnce();
    // The live stage properties; none when the device does not answer them.
    [[nodiscard]] Result<std::optional<Stages>> stages();
    // The polling rate with the rates offered; none when the device does not report one.
    [[nodiscard]] Result<std::optional<PollingRate>> polling();
    // Property id to new value in the properties file of the active profile, the one at
    // `position` (`stale` where the device runs another now), as one journaled change; `then`, a
    // profile's stage, is written last in the same transaction, so that its journal lives until
    // that write is done too.
    [[nodiscard]] Status rewriteProperties(const std::map<std::uint16_t, std::uint32_t>& values,
                                           int position,
                                           const std::optional<Bragi::Change>& then = std::nullopt);

    // --- Analog keys (CorsairAnalogKeys.cpp) ---
    [[nodiscard]] Result<std::optional<AnalogKeysState>> analogKeysState() override;
    [[nodiscard]] Result<Travel> keyTravel(int key) override;
    [[nodiscard]] Status setActuation(int tenths, const std::optional<std::vector<int>>& keys,
                                      std::optional<int> profile) override;
    [[nodiscard]] Status setRapidTrigger(const RapidTrigger& trigger,
                                         const std::optional<std::vector<int>>& keys,
                                         std::optional<int> profile) override;
    [[nodiscard]] Status setContinuousRapidTrigger(bool isOn, std::optional<int> profile) override;
    [[nodiscard]] Status setSnapTap(const SnapTap& snapTap, std::optional<int> profile) override;

    // --- Write journal (CorsairJournal.cpp) ---
    [[nodiscard]] Result<Journal::State> journalState() override;
    [[nodiscard]] Result<Recovery> recoverJournal() override;
    [[nodiscard]] Status setJournalAside() override;

    // --- The file-tree transaction (CorsairFileTree.cpp) ---
    // Every edit of profile files plans Changes and commits them as one journaled transaction
    // inside one BragiLink::files call.
    using Change = CorsairFileChange;
    using Tree = CorsairFileTree;
    using FileKinds = std::map<std::uint16_t, BragiProfile::Kind>;
    using Listing = std::vector<std::pair<std::uint16_t, BragiProfile::Kind>>;
    // Candidate contents of a file id, for the profile at a position.
    using StructureRead = std::function<Result<std::vector<Bytes>>(std::uint16_t, int)>;
    // The first id of the program's own range that edits hand out, and the last that it knows.
    static constexpr std::uint16_t firstNewFile = 28000;
    static constexpr std::uint16_t lastNewFile = 28396;
    // The region of the profile list file.
    static constexpr std::string_view listRegion = "0-f";
    // What an older version kept beside a restore's journal under the unit's prefix (the profile
    // in use and the list the restore started from). Never read: a journal carries all its
    // recovery needs. It goes when a journal of the unit ends, and when the unit is opened with
    // no journal pending.
    static constexpr std::string_view formerRestoreRecord = "restore";

    // Properties, keys, lights (effects), assignments (actions), in this order.
    [[nodiscard]] static const std::vector<CorsairFileBranch>& branches();
    // The part files of one profile, each id once, at its first occurrence: properties, keys,
    // effects, lights, actions, assignments, then the key-travel files.
    [[nodiscard]] static Result<Listing> tree(ByteView profileFile, BragiLink::Files& files);
    [[nodiscard]] static Result<Listing> tree(ByteView profileFile, const BragiProfile::Read& read);
    // One file a write of this program, cut short, left on the device unlisted: its id, kind
    // and region ("n<profile>-<id>" where a removal kept it, "file-<id>" where a write set aside
    // was creating it). An empty one (a creation cut as it began) holds nothing a transaction
    // could write back: it is discarded.
    struct LeftOver {
        std::uint16_t id = 0;
        BragiProfile::Kind kind = BragiProfile::Kind::profile;
        std::string region;
        bool isEmpty = false;
    };
    // The files this program made (at ids of its own range) that a write cut short left on the
    // device where no listed profile reaches them:
    //   - the files of a profile whose removal was cut, each profile's tree from what the removal
    //     kept of it before its first write, while they hold content;
    //   - the files a write set aside was creating (its journal shows each at a free id, with
    //     nothing before), while they are there empty or hold just what that write was to put
    //     there: anything else at the id is not this program's.
    [[nodiscard]] static Result<std::vector<LeftOver>> leftOver(const UnitOriginals& originals,
                                                                const Present& present);
    // The file a journal entry shows a write creating: at an id of the program's own range,
    // under the region of a created file, with nothing there before; none for any other entry.
    [[nodiscard]] static std::optional<std::uint16_t> created(const Journal::Entry& entry);
    // The entries of every journal set aside ("journal.<n>", with the links of a chained one),
    // journal by journal; one that does not read is left out.
    [[nodiscard]] static std::vector<std::vector<Journal::Entry>> setAside(
        const UnitOriginals& originals);
    // The kinds of the files the journals set aside were creating, each from its own journal's
    // contents and, for files it does not name, from `device`; a kind they disagree on is
    // dropped.
    [[nodiscard]] static Result<FileKinds> setAsideKinds(const UnitOriginals& originals,
                                                         const StructureRead& device);
    // The kinds of the files of the profile a removal kept as "n<profile>-...", from those kept
    // files alone; none where the profile file was not kept.
    [[nodiscard]] static Listing removedTree(const UnitOriginals& originals,
                                             std::uint16_t profile);
    // The new files of a duplicate of one profile: inner copies before their part, parts before
    // the profile file, at free ids from 28000 up.
    [[nodiscard]] static Result<std::vector<Change>> copy(ByteView profileFile, Tree& tree,
                                                          BragiLink::Files& files);
    [[nodiscard]] static Step step(const Change& change, bool creates, BragiLink::Files& files);
    // The steps of the changes still needed, in order: drops what is not needed and refuses two
    // different changes of one file.
    [[nodiscard]] static Result<std::vector<Step>> steps(const std::vector<Change>& changes,
                                                         Tree& tree, BragiLink::Files& files);
    // Writes the steps of the changes as one transaction; nothing is written (and the journal
    // untouched) when no step is left. Only the restore of originals, whose size the device's
    // files set, is unbounded. A `note` travels in the journal for its recovery.
    [[nodiscard]] static Status commit(
        const std::vector<Change>& changes, Tree& tree, const UnitOriginals& originals,
        BragiLink::Files& files, PersistentStore::Bound bound = PersistentStore::Bound::bounded,
        std::optional<Bytes> note = std::nullopt);
    // Keeps the file's current content as the region's original unless one is kept.
    [[nodiscard]] static Status keep(std::uint16_t id, const std::string& region,
                                     const UnitOriginals& originals, BragiLink::Files& files);
    // The ids of the files the program created on the device.
    [[nodiscard]] static std::set<std::uint16_t> made(const UnitOriginals& originals);
    static void note(const UnitOriginals& originals, const std::vector<std::uint16_t>& created,
                     const std::vector<std::uint16_t>& gone);
    // The kind of every file reachable from the profile list, as `read` shows it.
    [[nodiscard]] static Result<FileKinds> structure(const StructureRead& read);
    // The kind of the files a pending journal names, from the device, the kept originals and the
    // journal; a kind the views disagree on is dropped.
    [[nodiscard]] static Result<FileKinds> kinds(const std::vector<Journal::Entry>& entries,
                                                 const UnitOriginals& originals, int product,
                                                 BragiLink::Files& files);

    // --- Lighting (CorsairLightingDevice.cpp, CorsairRelight.cpp) ---
    // The lighting state, with the zones' LEDs when the lighting is the active profile's.
    struct Lighting {
        LightingState state;
        std::optional<LightGroups> groups;
    };
    [[nodiscard]] Result<LightingState> lightingState() override;
    [[nodiscard]] Status setBrightness(int percent, const std::vector<LightZone>& zones,
                                       std::optional<int> profile) override;
    [[nodiscard]] Status setEffect(const LightEffect& effect, const std::vector<LightZone>& zones,
                                   std::optional<int> profile) override;
    // Profile lighting from the active profile's lights, else the hardware effect.
    [[nodiscard]] Result<Lighting> lighting();
    // The effect admission numbers: the model's list, else those the profile's lights use.
    [[nodiscard]] Result<std::set<int>> admitted(const BragiProfile& profile);
    // The LEDs the active profile's kept original lights drove, in order.
    [[nodiscard]] Result<std::vector<int>> originalLEDs();
    // Replaces the hardware effect record under host control and checks it read back.
    [[nodiscard]] Status refile(ByteView record, const std::function<bool(ByteView)>& isKept);
    // The effect for some LEDs of the active profile, the one at `position` whose lighting
    // showed them (`stale` where the device runs another now), as one journaled file change.
    [[nodiscard]] Status relight(const LightEffect& effect, const std::vector<int>& leds,
                                 int position);

    // --- Input assignments (CorsairInputs.cpp, CorsairInputArchive.cpp) ---
    // The action a slot performs when nothing is assigned, with its label when it has one.
    using DefaultAction = std::pair<std::optional<SlotName>, InputAction>;
    // One input set per stored profile; none for keyboards remapped in software.
    [[nodiscard]] Result<std::optional<InputLayout>> inputLayout() override;
    // The assignments of the profile of set `set` (numbered from 1), defaults filled in.
    [[nodiscard]] Result<InputTable> inputTable(int set) override;
    // The "CBC" archive of the entries: action files, or empty records for defaults.
    [[nodiscard]] Result<Bytes> inputArchive(const std::vector<InputEntry>& entries,
                                             int set) override;
    // The entries of a "CBC" archive from the user's files, all or nothing; writes nothing.
    [[nodiscard]] Result<std::vector<InputEntry>> inputEntries(const Bytes& archive,
                                                             int set) override;
    // The original snapshot: the set's table as it was before this program wrote it; no factory
    // snapshot is known.
    [[nodiscard]] Result<std::optional<std::vector<InputEntry>>> inputSnapshot(
        InputSnapshot which, int set) override;
    // The table of set `set` rebuilt from the kept originals (the current table where they
    // cannot tell).
    [[nodiscard]] Result<std::vector<InputEntry>> originalEntries(int set);
    // The default action of every slot of a profile's inputs.
    [[nodiscard]] Result<std::vector<DefaultAction>> buttons(const BragiProfile::Inputs& inputs);
    // Only the entries of the own arrangement's slots, in its order, for a keyboard with own
    // keys; all entries otherwise.
    [[nodiscard]] Result<std::vector<InputEntry>> shown(std::vector<InputEntry> entries);
    // False when a slot whose default is the left click holds another action in the profile at
    // that 0-based position (or the profile has no inputs): such a profile is never activated.
    [[nodiscard]] Result<bool> keepsLeftClick(int profile);

    // --- Remapping one input slot (CorsairRemap.cpp) ---
    // One entry of the active set: planned against the guarded layout, then written as a remap
    // of the slot, or as its restoring when the entry is one of the set's originals.
    [[nodiscard]] Status setInput(const InputEntry& entry, int set) override;
    // The new action of a slot in the profile at a 0-based position: an action file, the slot's
    // own function (`native`) or nothing (`disabled`); none puts the slot's kept original back
    // and does nothing without one.
    [[nodiscard]] Status remap(int slot, const std::optional<InputAction>& action, int profile);

    // --- Profile management (CorsairProfiles.cpp) ---
    // ProfileDevice, numbered from 1: switching the active profile; adding a copy of the active
    // profile after the last one; removing the last profile while another one is active.
    [[nodiscard]] Status activateProfile(int profile) override;
    [[nodiscard]] Status createProfile(int profile) override;
    [[nodiscard]] Status deleteProfile(int profile) override;
    // The copies a creation (isStored false) or deletion of `profile` starts from;
    // `invalidValue` unless the profile state offers it.
    [[nodiscard]] Result<Copies> managed(int profile, bool isStored);

    // --- Restore of originals (CorsairRestore.cpp) ---
    // RestorableDevice: whether the files of a device in its own mode differ from their kept
    // originals, and putting every kept original back as one journaled transaction, the profile
    // the device runs afterwards included.
    [[nodiscard]] Result<bool> canRestore() override;
    [[nodiscard]] Status restoreOriginal() override;
    // The changes that bring the profile set back to its kept originals: re-created profiles,
    // each profile's files, the list, then the removed profiles, each file once. Only reads.
    [[nodiscard]] static Result<std::vector<Change>> restoration(const UnitOriginals& originals,
                                                                 int product,
                                                                 const BragiProfile& stored,
                                                                 BragiLink::Files& files);

    // --- Keyboards and software keys (CorsairSoftwareKeys.cpp) ---
    // None for a keyboard whose keys are remapped on the device; else the model's drawing, else
    // one deduced from the active profile's keys.
    [[nodiscard]] Result<std::optional<KeyboardArrangement>> softwareKeys() override;
    // The `layout` property: 2 is ISO, 1 is ANSI, anything else none.
    [[nodiscard]] Result<std::optional<bool>> declaredISO() override;
    // A standard drawing of the active profile's keys; none unless every letter is there.
    [[nodiscard]] Result<std::optional<KeyboardArrangement>> deducedKeys();

    // --- Persistence and probing writes (CorsairRewrite.cpp, CorsairRefile.cpp) ---
    // The files of the active profile that a refile writes again, in writing order.
    using Refiling = std::function<Result<Listing>(const BragiProfile&, BragiLink::Files&)>;
    // The settings kept in the on-board profiles; none on a device without an active profile.
    [[nodiscard]] Result<std::set<Stored>> persistent() override;
    // The polling rate, whose change may restart a receiver, while it is editable.
    [[nodiscard]] Result<std::set<Stored>> restarting() override;
    // Writes the setting's current value again, exactly as the device reports it now;
    // `notSupported` for a setting that cannot be written back unchanged.
    [[nodiscard]] Status rewrite(const Stored& key) override;
    [[nodiscard]] Status rewrite(PointerSetting setting);
    // Writes the listed files of the active profile again with the bytes they hold, as one
    // journaled transaction.
    [[nodiscard]] Status refile(const Refiling& listing);
    [[nodiscard]] Status refileProperties();
    // The listings of the active profile's files: its properties file; its effect files, then
    // its lights file; its action files, keys file and assignments file (only the keys file of a
    // keyboard that owns its keys and has no assignments file); its actuation and release files;
    // its trigger file. Each lists nothing where the profile lacks what it needs.
    [[nodiscard]] static Refiling propertiesListing();
    [[nodiscard]] static Refiling lightingListing();
    [[nodiscard]] static Refiling inputsListing(bool ownsKeys);
    [[nodiscard]] static Refiling actuationListing();
    [[nodiscard]] static Refiling triggerListing();

    // "1.2.57" from bytes 1, 2, 0x39, 0x00; none for fewer than four bytes.
    [[nodiscard]] static std::optional<std::string> firmwareText(ByteView bytes);
    // The nearest whole percent of a level in tenths, capped at 100.
    [[nodiscard]] static int percentOf(std::uint64_t tenths);

  private:
    // Drops the profiles kept (the active one, those by position, the other profiles' inputs);
    // the unit names stay for the next load to set.
    void dropKept();

    // --- Probing writes (CorsairRewrite.cpp) ---
    // The raw bytes the device holds in the change's property (the host-mode value where the
    // device does not report it); none when neither answers.
    [[nodiscard]] Result<std::optional<Bytes>> raw(const Bragi::Change& change);
    // Writes the changes in one batch only when each one writes exactly what the device holds.
    [[nodiscard]] Status resend(const std::vector<std::optional<Bragi::Change>>& changes);
    // The toggle's change that writes its current state; none without a value.
    [[nodiscard]] Result<std::optional<Bragi::Change>> toggle(std::optional<Bragi::Toggle> toggle);
    // The hardware effect record written again under host control (classic framing).
    [[nodiscard]] Status rewriteHardwareEffect();

    // `stale` for a lighting write that names a profile other than the active one.
    [[nodiscard]] Status refuseStaleLighting(std::optional<int> profile);
    // Reads vendor then product afresh; the product id, or none for a device that is not a
    // Corsair one or names no product.
    [[nodiscard]] Result<std::optional<int>> checkProduct();
    // Whether the device answers a keyboard's property (`layout`, else `winLock`).
    [[nodiscard]] Result<bool> answersKeyboardProperty();

    // The key-travel files an edit writes: id, kind and new bytes, in writing order.
    using TravelFiles = std::vector<std::tuple<std::uint16_t, BragiProfile::Kind, Bytes>>;
    using TravelEdit =
        std::function<Result<TravelFiles>(const BragiProfile::Parts&, BragiLink::Files&)>;
    // The shared frame of the travel writes: only the active profile's files, one journaled
    // change inside one file transaction.
    [[nodiscard]] Status retravel(const TravelEdit& edit, std::optional<int> profile);

    // --- Diagnostic report (CorsairReport.cpp) ---
    // The raw value of every property each target answers, the peripheral's first.
    void describe(std::vector<std::string>& lines);
    // The profile list, the size of every profile file, the active profile's files and whether
    // a serial file is there.
    [[nodiscard]] std::vector<std::string> describeFiles();
    // One profile file with its name blanked, and its part files.
    [[nodiscard]] static std::vector<std::string> describeProfile(std::uint16_t id,
                                                                  BragiLink::Files& files);

    std::shared_ptr<ReadingNotes> readings_;
    std::unique_ptr<BragiLink> link_;
    std::optional<std::string> listedName_;
    bool isReceiver_;
    std::shared_ptr<OriginalStore> store_;
    std::optional<std::string> copyUnit_;
    std::optional<std::string> legacyUnit_;
    std::string unit_;
    std::optional<std::optional<int>> product_;
    // The active profile: not read, read and none, or cached.
    std::optional<std::optional<BragiProfile>> profile_;
    // Each profile loaded since the last hold began, by position, with the unit name and
    // difference its load found: a profile picked on the device's button and picked back within
    // one reading is not read again.
    struct LoadedProfile {
        BragiProfile profile;
        std::optional<std::string> copyUnit;
        bool differs = false;
    };
    std::map<int, LoadedProfile> loaded_;
    // The inputs of the other profiles by position, a remembered none included.
    std::map<int, std::optional<BragiProfile::Inputs>> inputs_;
    // The files the profile loads read while the open hold runs, by id: a load of another
    // position within the same hold reads only what no earlier load read. Dropped as the
    // outermost hold begins and ends, and by every write (which forgets first).
    std::map<std::uint16_t, Bytes> heldFiles_;
    // How many holds are open; the outermost starts from the device's files.
    int holds_ = 0;
    // The profile last loaded: what a reading shows of a device another host holds under its
    // control, whose files cannot be read then, with nothing editable.
    std::optional<LoadedProfile> lastLoaded_;
    bool differs_ = false;
    // What was read while the device was held in host mode; forgotten before any write.
    std::optional<Hosted> hosted_;
};

}  // namespace cobaltine::corsair

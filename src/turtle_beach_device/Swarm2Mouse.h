#pragma once
// Swarm2Mouse: the device object of the Swarm II family, the Burst II Pro on its cable (0x5027)
// and through its USB receiver (0x5029). It owns one Swarm2Link; building it sends nothing.
//
// It runs on the worker the store makes for it (".turtlebeach.swarm2") and starts no thread for
// its operations (the link's timer closes an idle receiver session). Every setting write except
// lift-off is a verified write: send, read back, and put the old value back when a third one is
// found; a read-back that finds the mouse asleep keeps the verification for the next read. The
// button and layer tables ("b1" … "b5", "e1" … "e5") are written through the unit's journaled
// store, which keeps each table's original before its first write.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "peripherals/Result.h"
#include "peripherals/contract/BluetoothProfile.h"
#include "peripherals/contract/FeatureExchange.h"
#include "peripherals/contract/FeatureProfile.h"
#include "peripherals/contract/ListedDevice.h"
#include "peripherals/contract/NotedReadings.h"
#include "peripherals/contract/ReadingNotes.h"
#include "peripherals/contract/Sourced.h"
#include "peripherals/device/ClosedRange.h"
#include "peripherals/device/DPIRange.h"
#include "peripherals/device/JournaledDevice.h"
#include "peripherals/device/Peripheral.h"
#include "peripherals/device/PermissionedDevice.h"
#include "peripherals/device/PointerDevice.h"
#include "peripherals/device/PowerDevice.h"
#include "peripherals/device/ProbingDevice.h"
#include "peripherals/device/ProfileDevice.h"
#include "peripherals/device/RateDevice.h"
#include "peripherals/device/RestorableDevice.h"
#include "peripherals/device/SensorDevice.h"
#include "peripherals/device/SwitchDevice.h"
#include "peripherals/device/TemporaryModeDevice.h"
#include "peripherals/device/TransientDevice.h"
#include "peripherals/files/OriginalStore.h"
#include "peripherals/files/PersistentStore.h"
#include "peripherals/files/Step.h"
#include "peripherals/input/InputMapDevice.h"
#include "peripherals/input/ProvenActions.h"
#include "peripherals/input/SlotLabel.h"
#include "turtle_beach_device/Swarm2Link.h"
#include "turtle_beach_device/protocol/Swarm2Buttons.h"
#include "turtle_beach_device/protocol/Swarm2Profiles.h"
#include "turtle_beach_device/protocol/Swarm2Sensor.h"
#include "turtle_beach_device/protocol/Swarm2Status.h"

namespace cobaltine::turtlebeach {

class Swarm2Mouse final : public Peripheral,
                          public NotedReadings,
                          public PointerDevice,
                          public RateDevice,
                          public PowerDevice,
                          public SensorDevice,
                          public SwitchDevice,
                          public ProfileDevice,
                          public InputMapDevice,
                          public RestorableDevice,
                          public JournaledDevice,
                          public TemporaryModeDevice,
                          public ProbingDevice,
                          public ListedDevice,
                          public PermissionedDevice,
                          public TransientDevice {
  public:
    static constexpr int vendorID = 0x10F5;
    // The most profiles a mouse holds.
    static constexpr int profileLimit = 5;

    // One known model; every fact with where it was learnt.
    struct Model {
        Sourced<std::string> name;
        Sourced<std::optional<DPIRange>> range;
        Sourced<std::vector<int>> rates;         // Hz
        Sourced<ClosedRange> angles;             // degrees
        Sourced<ClosedRange> debounce;           // milliseconds
        Sourced<ClosedRange> idle;               // minutes
        Sourced<std::vector<SlotLabel>> labels;  // one per button slot
        Sourced<int> memory;                     // the product whose device memory it uses
        Sourced<std::optional<int>> bluetooth;   // its product id over Bluetooth LE
    };

    // A write waiting for the mouse to wake before it is verified: what a read shows now.
    enum class Seen { wanted, before, other };
    struct Pending {
        Swarm2::Message undo;
        std::function<Result<Seen>()> look;
    };

    [[nodiscard]] static const Model& burst2Pro();
    [[nodiscard]] static const std::map<int, Model>& models();
    [[nodiscard]] static const std::map<int, BluetoothModel>& bluetoothModels();
    [[nodiscard]] static const std::vector<std::string>& brands();
    // The feature profile by which the catalogue claims the family; built once.
    [[nodiscard]] static const FeatureProfile& profile();
    // The actions proven on the family, built once.
    [[nodiscard]] static const ProvenActions& proven();

    // `schedule` runs the link's deferred close (default: the link's own timer thread).
    Swarm2Mouse(std::shared_ptr<FeatureExchange> exchange, bool byReceiver, int productID,
                const std::string& name, std::string unit, std::shared_ptr<OriginalStore> originals,
                Swarm2Link::Pause pause = Swarm2Link::sleeping(),
                std::shared_ptr<const MonotonicClock> clock = MonotonicClock::system(),
                Swarm2Link::Schedule schedule = {});

    [[nodiscard]] const Model* model() const;
    [[nodiscard]] int productID() const { return productID_; }
    [[nodiscard]] bool byReceiver() const { return link_->path().relay.has_value(); }
    [[nodiscard]] const std::string& listedName() const { return listedName_; }
    [[nodiscard]] Swarm2Link& link() const { return *link_; }
    [[nodiscard]] PeripheralIdentity identity(std::optional<std::string> firmware) const;

    // Peripheral
    [[nodiscard]] Result<PeripheralIdentity> identify() override;
    [[nodiscard]] Result<std::optional<BatteryStatus>> battery() override;
    [[nodiscard]] std::vector<std::string> report() override;
    [[nodiscard]] std::string workerSuffix() const override { return ".turtlebeach.swarm2"; }

    // NotedReadings, ListedDevice
    [[nodiscard]] ReadingNotes& readings() const override { return *readings_; }
    [[nodiscard]] PeripheralIdentity listing() const override { return identity(std::nullopt); }

    // PermissionedDevice: through the receiver with an event source, the four settings whose
    // orders the receiver acknowledges with events.
    [[nodiscard]] std::map<Stored, Means> means() override;
    // TransientDevice
    [[nodiscard]] std::set<Stored> transient() override;
    // TemporaryModeDevice: closes an open receiver session.
    [[nodiscard]] Status leaveTemporaryMode() override { return link_->release(); }

    // Shared reads; each first resolves a pending verification.
    [[nodiscard]] Status settle();
    [[nodiscard]] Result<Swarm2::Status> status();
    [[nodiscard]] Result<Swarm2::Profiles> profiles();
    [[nodiscard]] Result<Swarm2::Sensor> sensor();
    // The number of button slots.
    [[nodiscard]] Result<int> count();
    // A profile's button or layer table, read with the size 4 × count + 5.
    [[nodiscard]] Result<Swarm2::Buttons> buttons(int profile, bool isLayer);
    // Send, read back, put the old value back when a third one is found.
    [[nodiscard]] Status apply(const Swarm2::Message& message, const Swarm2::Message& undo,
                               std::function<Result<Seen>()> look);
    template <class T>
    [[nodiscard]] Status apply(const Swarm2::Message& message, const Swarm2::Message& undo,
                               T before, T wanted, std::function<Result<T>()> ready) {
        return apply(message, undo, [before, wanted, ready]() -> Result<Seen> {
            const auto value = ready();
            if (!value) return fail(value.error());
            if (*value == wanted) return Seen::wanted;
            if (*value == before) return Seen::before;
            return Seen::other;
        });
    }
    [[nodiscard]] bool hasPending() const { return unsettled_.has_value(); }

    // PointerDevice
    [[nodiscard]] Result<PointerSettings> pointerSettings() override;
    [[nodiscard]] Status setDPI(int dpi, std::optional<int> vertical) override;
    [[nodiscard]] Status setDPIStages(const DPIStages& stages) override;
    [[nodiscard]] Status setLiftOff(int level) override;

    // RateDevice
    [[nodiscard]] Result<std::optional<RateState>> rateState() override;
    [[nodiscard]] Status setPollingRate(PollingRate rate) override;

    // SensorDevice: angle snapping, angle, motion sync.
    [[nodiscard]] Result<SensorState> sensorState() override;
    [[nodiscard]] Status setSensor(SensorSetting setting, int value) override;

    // SwitchDevice: debounce.
    [[nodiscard]] Result<SwitchState> switchState() override;
    [[nodiscard]] Status setSwitch(SwitchSetting setting, int value) override;

    // PowerDevice: the standby delay and power saving.
    [[nodiscard]] Result<PowerState> powerState() override;
    [[nodiscard]] Status setPower(PowerSetting setting, int seconds) override;
    [[nodiscard]] Status setPower(PowerSwitch setting, bool isOn) override;

    // ProfileDevice
    [[nodiscard]] Result<std::optional<ProfileState>> profileState() override;
    [[nodiscard]] Status activateProfile(int number) override;
    [[nodiscard]] Status createProfile(int) override { return fail(PeripheralError::notSupported); }
    [[nodiscard]] Status deleteProfile(int) override { return fail(PeripheralError::notSupported); }

    // ProbingDevice
    [[nodiscard]] Status rewrite(const Stored& setting) override;

    // InputMapDevice: set j is profile j's button table, set j + 16 its layer table.
    [[nodiscard]] Result<std::optional<InputLayout>> inputLayout() override;
    [[nodiscard]] Result<InputTable> inputTable(int set) override;
    [[nodiscard]] Status setInput(const InputEntry& entry, int set) override;

    // RestorableDevice
    // Whether a restore would write a table (restoreSteps), and may: no journal is pending.
    [[nodiscard]] Result<bool> canRestore() override;
    [[nodiscard]] Status restoreOriginal() override;

    // JournaledDevice
    [[nodiscard]] Result<Journal::State> journalState() override;
    [[nodiscard]] Result<Recovery> recoverJournal() override;
    [[nodiscard]] Status setJournalAside() override;
    // Through the receiver a listed cable's pending journal (wired), on the cable the
    // receiver's (wireless): recovered only through that path, it blocks table writes here and
    // may be set aside here.
    [[nodiscard]] Result<std::optional<Connection>> journalElsewhere() override;

    // The unit's journaled store, filed under the memory product (cable and receiver reach one
    // memory) and, on a cable that reports a usable serial, that serial; through the receiver,
    // or on a cable without one, "swarm2-10f5-5027-shared-…".
    [[nodiscard]] PersistentStore memory() const;
    // The store of the memory product under a serial, or the shared one without.
    [[nodiscard]] PersistentStore memory(std::optional<std::string_view> serial) const;
    // The region name of a table: "b" (buttons) or "e" (layer), then the profile number from 1.
    [[nodiscard]] static std::string region(int profile, bool isLayer);
    // The journaled write of one table.
    [[nodiscard]] Step step(int profile, bool isLayer, Bytes wanted);
    // Every table (profile index, layer flag): button then layer table per profile.
    [[nodiscard]] Result<std::vector<std::pair<int, bool>>> tables();

  private:
    // The cable and the receiver are two objects on two workers that reach one memory. Every
    // operation that reads a table and writes from that read (assignment, restore, the inputs
    // probe, recovery, set-aside, the shared store's record) holds this lock, which every Swarm II
    // object of the process shares, from its first read to the end of its write: a change made
    // through the other path in between would otherwise be overwritten.
    [[nodiscard]] static std::unique_lock<std::mutex> holdMemory();

    // A cut on the cable leaves its journal under the cable's serial, where the receiver's
    // shared store does not look. So a cable with a usable serial lists that serial in the
    // shared store's record (Swarm2Record) before its first write, and each path finds the
    // other's pending journal, its set-aside journals and its originals (Swarm2Journal.cpp).
    //
    // The usable serial of the cable; none through the receiver or without one.
    [[nodiscard]] std::optional<std::string> cableSerial() const;
    // The serials the shared store lists.
    [[nodiscard]] std::vector<std::string> listedCables() const;
    // Lists one serial; true when the record then lists it. Under holdMemory(), so two cables
    // listing at once do not drop one.
    [[nodiscard]] bool listCable(const std::string& serial);
    // Through the receiver: the first listed cable whose journal is pending or unreadable.
    [[nodiscard]] std::optional<std::string> pendingCable() const;
    // The other path's store while its journal is pending or unreadable: through the receiver a
    // listed cable's, on a cable with a usable serial the receiver's shared one.
    [[nodiscard]] std::optional<PersistentStore> otherJournal() const;
    // The stores of the other path: on a cable with a usable serial the shared one, else every
    // listed cable's.
    [[nodiscard]] std::vector<PersistentStore> otherStores() const;
    // A table write of `memory()` with the cable's listing, the first originals and the record of
    // the write before it; damaged while either path's journal is pending. Under holdMemory(),
    // taken before the tables were read.
    [[nodiscard]] Status journaled(const std::vector<Step>& steps);
    // Every store of the unit: this path's, then the other path's (otherStores).
    [[nodiscard]] std::vector<PersistentStore> unitStores() const;
    // The store's original of the step's table where the table, as `table` holds it, is tied to
    // it: the table holds that original, or shows a write the program made from it (a journal set
    // aside, or the last write recorded, in a store of the unit that kept the same original and
    // still ties it: each record on one side of that write). None where the store's record
    // unties the table (Swarm2Record).
    [[nodiscard]] std::optional<Bytes> tiedOriginal(const PersistentStore& store, const Step& step,
                                                    const Bytes& table) const;
    // This path's original of the step's table where it is this mouse's: on a cable with a
    // usable serial the cable's own unless untied, in the shared store where tied (tiedOriginal).
    [[nodiscard]] std::optional<Bytes> ownOriginal(const Step& step, const Bytes& table) const;
    // The other path's original of the step's table where it is tied to this mouse
    // (tiedOriginal). None for a table with a record of neither side (another mouse's), and none
    // where two cables with different originals are shown, neither surely this mouse's.
    [[nodiscard]] std::optional<Bytes> otherOriginal(const Step& step, const Bytes& table) const;
    // The tables whose original in this path's store the write of `steps` over `before` unties:
    // in the shared store, a write over a table its original is not tied to; in any store, a
    // first write that takes no original of the other path over a table that shows a write from
    // an original untied there.
    [[nodiscard]] std::vector<std::string> untiedBy(const std::vector<Step>& steps,
                                                    const std::vector<Bytes>& before) const;
    // Before the first write of a table through this path, keeps the other path's original where
    // it is this mouse's (otherOriginal); otherwise the transaction keeps the table itself.
    // `before` holds each step's table as planned.
    [[nodiscard]] Status keepFirstOriginals(const std::vector<Step>& steps,
                                            const std::vector<Bytes>& before);
    // Records each step's write, over its table as planned, and the tables the write unties, in
    // this path's store.
    [[nodiscard]] bool recordWrites(const std::vector<Step>& steps,
                                    const std::vector<Bytes>& before,
                                    const std::vector<std::string>& untied);
    // The writes that put back every table of this mouse whose original the program holds: this
    // path's own where it is this mouse's (ownOriginal), else the other path's (otherOriginal).
    // None when no table has such an original; invalidValue for a kept original of this path that
    // is no table of this mouse.
    [[nodiscard]] Result<std::optional<std::vector<Step>>> restoreSteps();
    // Recovers the unit's pending journal. On a cable with its serial every table is rolled
    // back, unless a table holds a record of neither side of its entry: then a change made since
    // (through the receiver) would be undone, so the journal stays pending and the result is
    // stale. A shared store decides by itself what memory shows the cut write.
    [[nodiscard]] Result<Recovery> recovered();

    // Reads the idle or debounce block (profile 0).
    [[nodiscard]] Result<Bytes> block(Swarm2::Selector selector);
    // The sensor record's rate order; both old and new must give one.
    [[nodiscard]] Status writeSensor(const Swarm2::Sensor& old, const Swarm2::Sensor& now,
                                     Swarm2::Order order);
    // Whether the profile's first button record is the left click.
    [[nodiscard]] Result<bool> keepsLeftClick(int profile);

    std::shared_ptr<ReadingNotes> readings_;
    std::shared_ptr<Swarm2Link> link_;
    int productID_;
    std::string listedName_;
    std::string unit_;
    std::shared_ptr<OriginalStore> originals_;
    std::shared_ptr<const MonotonicClock> clock_;
    struct Sighting {
        Swarm2::Status status;
        MonotonicClock::TimePoint at;
    };
    std::optional<Sighting> seen_;
    std::optional<int> counted_;
    std::optional<Pending> unsettled_;
};

}  // namespace cobaltine::turtlebeach

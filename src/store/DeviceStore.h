#pragma once
// DeviceStore: the application's single model of the connected peripherals, confined to the main
// executor for the whole run. It turns device candidates into linked device objects, keeps them
// fresh, runs every setting write and probe, and publishes what the views show: the listed
// devices, the selection, what to show when nothing is listed, and one notice per device.
//
// The observed fields (Observed<T>) notify the views' tracked passes when they change; the
// published values (`devices`, `selected`, `selectedLink`, `isBusy`, `notice`, `unlisted`) are
// computed on every read from them and never cached. Its collaborators are handed in, so tests
// run it on a manual executor with a fake clock, in-memory defaults and fake sources. Times it
// compares come from the executor's monotonic clock; only findings record wall time.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "device_hid/BluetoothSource.h"
#include "device_hid/SystemKeyMapping.h"
#include "peripherals/Result.h"
#include "peripherals/contract/ConnectionKey.h"
#include "peripherals/contract/DeviceCandidate.h"
#include "peripherals/contract/DeviceSource.h"
#include "peripherals/contract/HIDInterface.h"
#include "peripherals/contract/ModelKey.h"
#include "peripherals/contract/MonotonicClock.h"
#include "peripherals/contract/UnitKey.h"
#include "peripherals/device/AudioSetting.h"
#include "peripherals/device/BatteryStatus.h"
#include "peripherals/device/ChangeNotice.h"
#include "peripherals/device/Connection.h"
#include "peripherals/device/DPIStages.h"
#include "peripherals/device/DeviceState.h"
#include "peripherals/device/HoldStage.h"
#include "peripherals/device/HostAction.h"
#include "peripherals/device/HostConsequence.h"
#include "peripherals/device/HostID.h"
#include "peripherals/device/IndicatorMode.h"
#include "peripherals/device/LightEffect.h"
#include "peripherals/device/LightZone.h"
#include "peripherals/device/Peripheral.h"
#include "peripherals/device/PeripheralKind.h"
#include "peripherals/device/PollingRate.h"
#include "peripherals/device/PowerSetting.h"
#include "peripherals/device/PowerSwitch.h"
#include "peripherals/device/ProfileDevice.h"
#include "peripherals/device/RapidTrigger.h"
#include "peripherals/device/SensorSetting.h"
#include "peripherals/device/SnapTap.h"
#include "peripherals/device/Stored.h"
#include "peripherals/device/SwitchSetting.h"
#include "peripherals/device/Travel.h"
#include "peripherals/device/WheelSetting.h"
#include "peripherals/files/FindingStore.h"
#include "peripherals/input/InputArchiveDevice.h"
#include "peripherals/input/InputSnapshot.h"
#include "peripherals/policies/Chosen.h"
#include "peripherals/policies/Findings.h"
#include "peripherals/policies/JournalExits.h"
#include "peripherals/policies/JournalFailure.h"
#include "peripherals/policies/Opening.h"
#include "peripherals/policies/Probe.h"
#include "peripherals/policies/Refresh.h"
#include "peripherals/policies/Session.h"
#include "peripherals/policies/WriteQueue.h"
#include "runtime/DeviceWorker.h"
#include "runtime/Executor.h"
#include "runtime/Log.h"
#include "runtime/Signal.h"
#include "runtime/Task.h"
#include "store/Defaults.h"
#include "store/FileNotice.h"
#include "store/Observation.h"
#include "store/QuitOutcome.h"
#include "store/SideEffect.h"
#include "store/SoftwareKeyboards.h"
#include "store/WriteOutcome.h"

namespace cobaltine {

class DeviceStore {
  public:
    // The published record of one linked device.
    struct Device {
        std::string id;  // source id, ".", candidate address
        std::string name;
        std::string manufacturer;
        int productID = 0;
        int vendorID = 0;
        // Where the unit sits (its USB port path or Bluetooth address): of two units of one
        // model, the one this record is; 0 when the system reports none.
        std::int64_t location = 0;
        std::optional<Connection> connection;
        std::optional<std::string> firmware;
        ConnectionKey connectionKey;
        std::optional<UnitKey> unit;
        bool keepsOriginals = false;
        std::optional<BatteryStatus> battery;
        DeviceState state;
        PeripheralKind kind = PeripheralKind::unknown;
        bool isKnown = false;
        std::optional<ModelKey> model;
        std::optional<Findings> findings;

        friend bool operator==(const Device&, const Device&) = default;
    };

    // What the views show when no device is listed.
    struct Status {
        // A device that no longer answers, by name.
        struct Unresponsive {
            std::string name;
            friend bool operator==(const Unresponsive&, const Unresponsive&) = default;
        };
        // A device to show (the views make these; the store publishes only the other two).
        struct Connected {
            Device device;
            friend bool operator==(const Connected&, const Connected&) = default;
        };
        struct NoDevice {
            friend bool operator==(const NoDevice&, const NoDevice&) = default;
        };

        std::variant<Unresponsive, Connected, NoDevice> value = NoDevice{};

        [[nodiscard]] static Status unresponsive(std::string name) {
            return {Unresponsive{std::move(name)}};
        }
        [[nodiscard]] static Status connected(Device device) {
            return {Connected{std::move(device)}};
        }
        [[nodiscard]] static Status noDevice() { return {NoDevice{}}; }

        friend bool operator==(const Status&, const Status&) = default;
    };

    // The link's candidate vanished. An absence is known by its serial, given from a counter:
    // two absences that began at the same clock reading are still two.
    struct Absence {
        MonotonicClock::TimePoint start;
        std::uint64_t serial = 0;
        bool isAfterWrite = false;  // it vanished right after a write

        friend bool operator==(const Absence&, const Absence&) = default;
    };

    // One opened candidate: its device object and its published record.
    struct Link {
        DeviceCandidate candidate;
        std::shared_ptr<Peripheral> peripheral;
        Device device;
        std::optional<Absence> absence;
        bool isPartial = false;  // linked without its whole state read
        // The worker the device object is confined to.
        std::shared_ptr<DeviceWorker> worker;

        friend bool operator==(const Link&, const Link&) = default;
    };

    // One pending write: the write on the device object (any thread), what to run on the main
    // executor once it succeeded, and the settings it touches.
    struct QueueItem {
        std::function<Task<WriteOutcome>(std::shared_ptr<Peripheral>,
                                         std::shared_ptr<DeviceWorker>)>
            write;
        std::function<void()> confirm;
        std::vector<Stored> settings;
    };

    // A wait that is still to end: its delay and the cancellation of the task waiting.
    struct Retry {
        int seconds = 5;
        std::optional<std::stop_source> wait;
    };
    // Failures put off until a time.
    struct Deferral {
        int failures = 0;
        MonotonicClock::TimePoint until;
    };

    // Builds the device sources of every registered catalogue when discovery starts.
    using SourceFactory = std::function<std::vector<std::shared_ptr<DeviceSource>>()>;

    // What the store works with; all must outlive it.
    struct Services {
        Executor& executor;  // the main executor; its clock is the store's clock
        Defaults& defaults;
        std::shared_ptr<FindingStore> verdicts;
        SourceFactory sources;
        SystemKeyMapping& keyMapping;
    };

    // The user-defaults key of the saved selection.
    static constexpr std::string_view selectionKey = "device.selected";
    // Selections saved in the older id form begin with this.
    static constexpr std::string_view legacyPrefix = "usb.";

    explicit DeviceStore(Services services);
    DeviceStore(const DeviceStore&) = delete;
    DeviceStore& operator=(const DeviceStore&) = delete;

    // The application's version, handed to every lock and findings computation so that what was
    // found unprobeable is probed again after an update.
    [[nodiscard]] static const std::string& version();
    // The store's log: category "deteccion".
    [[nodiscard]] static const Log& trace();

    // Published values, computed on every read.
    [[nodiscard]] std::vector<Device> devices() const;
    [[nodiscard]] std::optional<Device> selected() const;
    [[nodiscard]] std::optional<Link> selectedLink() const;
    [[nodiscard]] bool isBusy() const;
    [[nodiscard]] std::optional<std::string> notice() const;
    // The files that cannot be used: the settings file's faults, then each findings file's (its
    // read's, then its save's), in the order of their models' key texts.
    [[nodiscard]] std::vector<FileNotice> fileNotices() const;

    // The id the user chose; assigning it also saves or removes "device.selected".
    [[nodiscard]] const std::optional<std::string>& selection() const { return selection_.get(); }
    void setSelection(std::optional<std::string> selection);

    // The store's own bookkeeping, for its flows.
    // A link is listed unless it is an asleep partial link whose candidate never answered.
    [[nodiscard]] bool isListed(const Link& link) const;
    [[nodiscard]] static bool isAsleep(const Link& link);
    // One line per link that is not listed, for the diagnostic report.
    [[nodiscard]] std::vector<std::string> unlisted() const;
    // Recomputes `idle` after a departure (with the leaving device's name) or a settling.
    void publishIdle(const std::optional<std::string>& name);
    // Records that the link's device answered; drops the answers of the same device elsewhere.
    void remember(const Link& link);
    // Changes the published record of one device; an unchanged record notifies nobody.
    void update(const std::string& id, const std::function<void(Device&)>& change);

    // A new absence beginning now, with the next serial.
    [[nodiscard]] Absence absence(bool isAfterWrite);

    // Discovery, opening, settling, arrival and departure.
    //
    // How much one refresh pass reads.
    enum class Pace { everything, planned };
    // What opening the candidates of one location gave: one link per opened device, and the
    // candidates whose opening failed with whether the failure is lasting.
    struct Probed {
        std::vector<Link> links;
        std::vector<std::pair<DeviceCandidate, bool>> failed;
        // The findings files that could not be read, per model key text.
        std::vector<std::pair<std::string, FileNotice>> unreadable = {};
    };
    // The worker each device object is confined to, made when the object is first opened and
    // kept for as long as the object lives, so that an object handed out again reuses it. Main
    // executor only.
    class Workers {
      public:
        [[nodiscard]] std::shared_ptr<DeviceWorker> of(const std::shared_ptr<Peripheral>& device);

      private:
        struct Kept {
            std::weak_ptr<Peripheral> device;
            std::shared_ptr<DeviceWorker> worker;
        };
        std::map<const Peripheral*, Kept> kept_;
    };

    // Stops the sources first, then cancels every task of the store: none touches it afterwards.
    ~DeviceStore();
    // Builds and starts the sources and the 180 s background loop. Once, after `onTick` is set.
    void start();
    // Opens the candidates of one location in ascending id order, off the main executor, touching
    // no store state.
    [[nodiscard]] static Task<Probed> probe(
        std::vector<DeviceCandidate> group,
        std::map<std::string, std::shared_ptr<DeviceSource>> sources,
        std::shared_ptr<FindingStore> verdicts, std::shared_ptr<Workers> workers);
    // The device's battery, none when it cannot be read (logged). On the device's worker.
    [[nodiscard]] static std::optional<BatteryStatus> battery(Peripheral& device,
                                                              const std::string& name);
    // Two candidates of one interface: the same address of the same source.
    [[nodiscard]] static bool isSameInterface(const DeviceCandidate& a, const DeviceCandidate& b) {
        return a.address() == b.address() && a.source == b.source;
    }
    // The seconds from one time of the store's clock to another.
    [[nodiscard]] static double secondsBetween(MonotonicClock::TimePoint from,
                                               MonotonicClock::TimePoint to) {
        return std::chrono::duration<double>(to - from).count();
    }
    // The user-defaults key that marks a model whose devices wake by themselves.
    [[nodiscard]] static std::string wakeKey(const DeviceCandidate& candidate);

    // The store's own flows, open to its tests like the bookkeeping above.
    // Merges the sources' lists into `candidates` and acts on what changed.
    void update();
    // Starts one opening task per location of the candidates that wait to be opened.
    void connect();
    // Brings the result of one location into the store, in one piece.
    void settle(Probed probed);
    // Schedules the next connect() with a doubling backoff while some candidate waits.
    void retryLater();
    [[nodiscard]] bool isLinked(const DeviceCandidate& candidate) const;
    [[nodiscard]] bool isPartial(const DeviceCandidate& candidate) const;
    [[nodiscard]] bool isResting(const DeviceCandidate& candidate) const;
    // Lists a freshly opened link: in place of an earlier link of the same interface, else last.
    void arrive(Link link);
    // Marks a link absent and drops it when it has not come back within the grace period.
    void leave(const Link& link, bool isAfterWrite);

  private:
    Task<void> openLocation(std::int64_t location, std::vector<DeviceCandidate> group,
                            std::stop_token token);
    Task<void> retryAfter(int seconds, std::stop_token token);
    Task<void> askRestorable(std::shared_ptr<Peripheral> device, std::string id, int noted,
                             std::stop_token token);
    Task<void> endGrace(Link link, Absence absence, std::stop_token token);
    Task<void> backgroundLoop(std::stop_token token);
    Task<void> refreshSoon(std::stop_token token);

    // What a source's change callback reaches: the store while it lives, none afterwards. Read
    // and cleared on the main executor only.
    struct Alive {
        DeviceStore* store = nullptr;
    };
    std::shared_ptr<Alive> alive_ = std::make_shared<Alive>(Alive{this});
    // Cancels every task the store started; stopped when the store is destroyed.
    std::stop_source tasks_;
    std::shared_ptr<Workers> workers_ = std::make_shared<Workers>();

  public:
    // Refresh of battery and state, watching and pacing.
    //
    // One pass over the live, fully read links: batteries, then a cheap partial read or the
    // whole state as each device's plan and its measured cost allow. Ends by looking for
    // candidates to open and by pacing.
    Task<void> refresh(Pace pace);
    // Sets `isWatched`; a change restarts the running listeners and hurries when the store
    // becomes watched, and paces in both directions.
    void setWatched(bool isWatched);
    // Keeps one 5 s watcher alive while the store is watched and some live device needs polling.
    void pace();
    // What a planned pass reads of the link; without an age, the battery's age since `sampled`.
    [[nodiscard]] Refresh::Plan plan(const Link& link, std::optional<double> batteryAge) const;
    // After a wake: forgets give-ups and rests, restarts the backoff, and refreshes everything.
    Task<void> hurry();
    // The notice the link's device is trusted to send: what it announces, once its connection
    // was heard to send one.
    [[nodiscard]] std::optional<ChangeNotice> trusted(const Link& link) const;

    // Change notices.
    //
    // Starts the listener of a live, listed link whose device announces its changes (a partial
    // link only while it is asleep, so that a notice can rouse it).
    void listen(const Link& link);
    // Stops the candidate's listener and forgets what it heard and announced.
    void deafen(const DeviceCandidate& candidate);
    // Takes in one notice: a partial link is roused; otherwise the notice joins the burst that
    // is attended 0.15 s after its first notice.
    void gather(const ChangeNotice& notice, const DeviceCandidate& candidate);
    // Reads what the burst names and shows it, unless writes ran meanwhile.
    Task<void> attend(DeviceCandidate candidate);
    // Opens the candidate again at once.
    void rouse(const DeviceCandidate& candidate);
    // When the application becomes active: starts missing listeners and reads again in whole the
    // devices that lacked a permission.
    Task<void> recheckPermissions();

  private:
    Task<void> listenTo(Link link, std::stop_token token);
    Task<void> gathering(DeviceCandidate candidate, std::stop_token token);
    // Reads and publishes a device's whole state; true where the reading was taken.
    Task<bool> readWhole(Link link, Session::Reading reading, MonotonicClock::TimePoint started,
                         std::stop_token token);
    Task<void> watch(std::stop_token token);
    Task<void> hurried(std::stop_token token);

  public:
    // Writing settings: the change path, the setters, the drain with its read-back, and what
    // the outcomes teach the findings and show as notices.
    //
    // A device operation of a change, run on the device's worker.
    using Operation = std::function<cobaltine::Status(Peripheral&)>;
    // The write of a queue item: a task on the main executor that does its device work on the
    // given worker. A plain function object calling a free coroutine (never a capturing one).
    using Write = std::function<Task<WriteOutcome>(std::shared_ptr<Peripheral>,
                                                   std::shared_ptr<DeviceWorker>)>;
    // A change of a link's findings, given the permission test of each setting; true when it
    // changed anything.
    using FindingsChange =
        std::function<bool(Findings&, const std::function<bool(const Stored&)>& hasMeans)>;

    // The operation `call` on the capability C; notSupported when the device lacks it. The
    // same for every capability.
    template <class C, class F>
    [[nodiscard]] static Operation on(F call) {
        return [call = std::move(call)](Peripheral& device) -> cobaltine::Status {
            C* adopted = capability<C>(device);
            if (!adopted) return fail(PeripheralError::notSupported);
            return call(*adopted);
        };
    }
    // The ordinary write: the operation on the device's worker, written or failed.
    [[nodiscard]] static Write writing(Operation operation);

    // The setters of the selected device. They report nothing: a locked setting or no device
    // does nothing, device errors come back as the device's notice after its read-back.
    void setDPI(int dpi, std::optional<int> vertical);
    void setStages(const DPIStages& stages);
    void setHoldStage(const HoldStage& hold);
    void setLiftOff(int level);
    void setPollingRate(const PollingRate& rate);
    void setSensor(SensorSetting setting, int value);
    void setSwitch(SwitchSetting setting, int value);
    void setWheel(WheelSetting setting, bool isOn);
    void setAudio(AudioSetting setting, int value);
    void setDeviceName(const std::string& name);
    void setIndicators(const std::vector<IndicatorMode>& modes);
    void performHost(HostAction action, const HostID& host, HostConsequence consequence);
    void setPower(PowerSetting setting, int value);
    void setPower(PowerSwitch option, bool isOn);
    // Brings a power setting to `value` (none switches it off): switching it on first when it
    // is off, then writing the value when it differs.
    void setPowerTo(PowerSetting setting, std::optional<int> value);

    // Refuses the change when one of `locking` is locked; else shows it at once, queues the
    // write under (device, key) and starts the drain. `then` runs after a successful write.
    void change(const std::string& key, const std::function<void(Device&)>& apply,
                const std::vector<Stored>& locking, Write write, std::function<void()> then = {});
    // Starts the drain unless one runs.
    void drain();

    // Outcomes: the findings of the device's link learn from a write (none: it succeeded).
    void record(std::optional<PeripheralError> write, const std::vector<Stored>& settings,
                const std::string& id);
    void recordSideEffect(const std::vector<Stored>& settings, const std::string& id);
    // Runs `change` on a copy of the findings of the link at `index`; when it changed anything
    // the copy is published and saved under the device's model. True when it changed.
    bool note(std::size_t index, const FindingsChange& change);
    // Logs a fault of the findings file of a model (by key text) and publishes it in place of an
    // earlier one of the same kind, a read's or a save's.
    void tell(const std::string& model, const FileNotice& notice);
    // The findings of a model were saved: the notice of a failed save of them ends.
    void mended(const std::string& model);
    // The notice key of a failed write.
    [[nodiscard]] static std::string notice(PeripheralError error);
    [[nodiscard]] static std::string notice(SideEffect effect);
    // On the device's worker after a write failed `damaged`: the notice of a write refused
    // because the journal of the device's other connection is pending ("change.elsewhere.…"),
    // which recovery over that connection or setting that journal aside ends; none when the
    // device has no such journal, or a pending journal of its own.
    [[nodiscard]] static std::optional<std::string> elsewhereNotice(Peripheral& device);
    // On the device's worker after a write failed `damaged`: while the device's own journal is
    // pending, "change.journalPending", which points to the recover button of that journal's note,
    // and while it is unreadable, "change.journalUnreadable", which points to its set-aside
    // button (no restore is offered beside either); otherwise the notice of elsewhereNotice.
    [[nodiscard]] static std::optional<std::string> journalNotice(Peripheral& device);
    // On the device's worker after writing `settings`: the other settings that changed are put
    // back from `before`. None when nothing else changed; fails when the state after the write
    // cannot be read, or shows a profile, stage or DPI the user picked on the device meanwhile,
    // which proves nothing either way and puts nothing back.
    [[nodiscard]] static Result<std::optional<SideEffect>> sideEffect(
        const std::vector<Stored>& settings, Peripheral& device, const DeviceState& before);

  private:
    // The drain: takes the queued items in order until the queue is empty, or, when only probes
    // are left and a direct write waits, hands the session to the direct write.
    Task<void> draining(std::stop_token token);
    // Something the user asked waits: the probe under way stops at its next step.
    void stopProbeUnderWay();
    // Marks the device's notice action under way once the change path queued it.
    void beginAction(const std::string& id, std::string_view key);
    // Ends the device's notice actions under way (after its read-back, or when it was dropped).
    void endActions(const std::string& id);
    // Ends a drain or a direct write and wakes the tasks waiting for the write session.
    void endWriting();
    // The link's worker, made when the link has none yet.
    std::shared_ptr<DeviceWorker> workerOf(const std::string& id);

  public:
    // Probes, remembered choices, journal recovery and originals, lighting.
    //
    // Setting probes: queues a probe of every setting of the device still to be checked; none
    // once the store quits.
    void discover(const std::string& id, bool isArrival);
    // Probes wait behind every write the user asked for, whenever it was queued; among them
    // those of the device on screen go first.
    //
    // A probe's key in the write queue: the prefix and the setting's name.
    static constexpr std::string_view probeKeyPrefix = "discover.";
    [[nodiscard]] static std::string probeKey(const Stored& setting) {
        return std::string(probeKeyPrefix) + setting.name();
    }
    // The notice of a probe that changed other settings and could not put them back: it tells
    // what the device showed, as the user changed nothing.
    static constexpr std::string_view probeUnrestoredNotice = "probe.unrestored";
    // Whether a probe of the setting may run now (not while the device's probing is put off).
    [[nodiscard]] bool mayProbe(const Stored& setting, const std::string& id);
    // Learns from a probe's outcome; failures put the device's probing off.
    void record(Probe::Outcome outcome, const Stored& setting, const std::string& id);
    // The stop of the probe beginning now: asked at once while the store quits, later when
    // something the user asked waits or the store quits.
    [[nodiscard]] std::stop_token beginProbe();
    // The probe under way ended.
    void endProbe() { probeUnderWay_.reset(); }
    // A probe stopped before it learnt anything: put back at the head of the probes, or, once
    // the store quits, not made.
    void probeStopped(const Stored& setting, const std::string& id);
    // A probe that learnt nothing as the device moved under it (its own buttons): it waits before
    // its next try, its own count of tries per setting, and after Probe::unlearntTries rests
    // until the next start; meanwhile the setting is not locked. Once the store quits, not made.
    void probeLearntNothing(const Stored& setting, const std::string& id);
    // The user's write of the settings ends their waits after learning nothing; true when one
    // ended.
    bool endProbeWaits(const std::vector<Stored>& settings, const std::string& id);
    // A probe refused because a journal of the device is pending (its own or its other
    // connection's): neither a failure nor a notice. The device's other probes would be refused
    // the same way and are not made either; they are queued again once the journal is recovered
    // or set aside.
    void probeHeldBack(const Stored& setting, const std::string& id);
    // On the device's worker: a journal of the device, its own or its other connection's, is
    // pending or unreadable, so the device refuses every write of its settings.
    [[nodiscard]] static bool isJournalOpen(Peripheral& device);
    // The selected device has a model and findings, which `rediscover` throws away.
    [[nodiscard]] bool canRediscover() const;
    void rediscover();

    // Remembered choices of settings the device does not keep, per connection key text.
    void remember(const std::vector<std::pair<Stored, Chosen>>& values,
                  const std::string& connection);
    [[nodiscard]] const std::map<std::string, Chosen>& remembered(const std::string& connection);
    // Queues rewrites of remembered values the device no longer holds.
    void reapply(const std::string& id);
    // The device could not be reached for a rewrite: the setting waits before the next one.
    void silence(const Stored& setting, const std::string& id);
    // The device answered a rewrite.
    void attended(const Stored& setting, const std::string& id);

    // Journal recovery and originals of the selected device.
    void recoverJournal();
    void setJournalAside();
    void restoreOriginal();
    // The change keys of the notice actions: recovering or setting aside the journal, restoring
    // the originals.
    static constexpr std::string_view journalAction = "journal";
    static constexpr std::string_view restoreAction = "restore";
    // Whether the device's notice action of that key was asked for and has not ended: it is
    // queued or written, or the read-back that shows what it did is still to be published.
    [[nodiscard]] bool isUnderWay(const std::string& id, std::string_view key) const;
    // "journal.unrecovered" or "journal.foreign" for the selected device, else none.
    [[nodiscard]] std::optional<std::string> journalFailure() const;
    [[nodiscard]] JournalExits journalExits(const Device& device) const;
    void setJournalFailure(std::optional<JournalFailure> failure, const std::string& id);

    // Lighting of the selected device.
    void setBrightness(int value, const std::vector<LightZone>& zones);
    void setEffect(const LightEffect& effect, const std::vector<LightZone>& zones);
    void setLightIdle(int seconds, std::optional<LightEffect::Kind> effect);
    // Per zone id, the effect to show: the one the device reports, else the remembered one.
    [[nodiscard]] std::map<int, LightEffect> lighting() const;
    // Remembers a zone's confirmed effect under a profile key.
    void remember(const LightEffect& effect, const LightZone& zone, const std::string& key);
    // The effects remembered under a profile key in the user defaults; empty when unreadable.
    [[nodiscard]] std::map<int, LightEffect> stored(const std::string& key) const;

    // Analog keys and on-board profiles of the selected device.
    //
    // A profile operation of the input editor, run on the device's worker.
    using ProfileOperation = std::function<cobaltine::Status(ProfileDevice&)>;
    // The actuation point or rapid trigger of the given keys; of all keys when none.
    void setActuation(int value, const std::optional<std::vector<int>>& keys);
    void setRapidTrigger(const RapidTrigger& rapidTrigger,
                         const std::optional<std::vector<int>>& keys);
    void setContinuousRapidTrigger(bool isOn);
    void setSnapTap(const SnapTap& snapTap);
    // Makes a profile active, creating it first when it is creatable but not stored yet.
    void activateProfile(int profile);
    // The live travel of one key; none without analog keys or when the device fails.
    Task<std::optional<Travel>> keyTravel(int key);
    // Runs the operation on the device's profiles outside the queue, bracketed by the write
    // session; records its outcome for the active profile and publishes the state read after
    // it. True when the operation ran and succeeded.
    Task<bool> manageProfile(ProfileOperation operation);

  private:
    // Waits, without blocking the main executor, until no drain runs, then begins writing `key`
    // to the device `id`; woken when a write session ends. False when the store is gone (`token`
    // stopped) before that.
    Task<bool> beginDirectWrite(std::stop_token token, std::string id, std::string key);
    // Ends a direct write and drains what was queued meanwhile.
    void endDirectWrite();
    // Whether the linked device `id` has `setting` locked now (none such: false). A direct write
    // asks again once it holds the session, as a verdict may have been recorded while it waited.
    [[nodiscard]] bool isLocked(const std::string& id, const Stored& setting) const;

  public:
    // Quit, Bluetooth access and the diagnostic source.
    //
    // What the diagnostic report needs of the selected device. `read` gives the device's report
    // lines and its reading log from the device object captured with the link, so it still
    // reads after the device left.
    struct ReportSource {
        Device device;
        std::vector<HIDInterface> interfaces;
        std::string controller;
        std::vector<std::string> detection;
        std::function<Task<std::vector<std::string>>()> read;
    };
    // The quit path, without blocking the main executor: asks every linked device in a
    // temporary mode to leave it, all at once on their own workers, and meanwhile lets the drain
    // write what is queued; ends when both are done or `seconds` on the store's clock have
    // passed, whichever comes first, and names what was left open then. Devices still working
    // are left to the end of the process, never waited for.
    //
    // From then on the store writes only what was asked for: the setting probes not begun are
    // dropped and no new one is queued (nobody is left to learn from them, and each is a write
    // and two reads of the device), a probe under way stops at its next step (once it wrote,
    // after reading the device once more and putting back what its write changed), and the
    // drain reads no device back after its writes (nobody is left to see what it would
    // publish). A write under way is waited for.
    Task<QuitOutcome> quit(double seconds);
    // The same asking for a quit that cannot run the main executor (the display went): asks every
    // linked device in a temporary mode to leave it, all at once on their own workers, and waits
    // on the calling thread, the main executor's, at most `seconds` of real time for their
    // answers. Writes still queued are not waited for. Names the devices that had not answered
    // in time; devices still working then are left to the end of the process.
    QuitOutcome leaveTemporaryModes(double seconds);
    // Whether quit() has begun.
    [[nodiscard]] bool isQuitting() const { return isQuitting_; }
    // Asks the Bluetooth sources for access.
    void requestBluetooth();
    // The Bluetooth LE source's access; undetermined without one.
    [[nodiscard]] BluetoothSource::Access bluetoothAccess() const;
    // None without a selected device, its link or the link's source. The source's interfaces and
    // detection lines are read off the main executor, since a source may answer them only after
    // an opening it is busy with.
    Task<std::optional<ReportSource>> reportSource();

  private:
    // The links whose device object adopts TemporaryModeDevice, whatever their state, each with
    // its worker (made here when it has none yet).
    [[nodiscard]] std::vector<Link> temporaryModeLinks();

  public:
    // The input map of the selected device, for the input editor. The device errors come back
    // to the caller; `notSupported` when the device has no such capability.
    //
    // The archive capability of the selected device; none for a software layout.
    [[nodiscard]] std::shared_ptr<InputArchiveDevice> archiveDevice() const;
    // One set's assignments; none without an input map or when the read fails (logged).
    Task<std::optional<InputTable>> inputTable(int set);
    // Writes a batch inside the write session and records its outcome for `inputs` (nothing for
    // a software layout).
    Task<Result<InputResult>> setInputs(std::vector<InputEntry> entries, int set);
    // The original or factory assignments; reading the original ones refreshes the shown layout.
    Task<Result<std::optional<std::vector<InputEntry>>>> inputSnapshot(InputSnapshot which,
                                                                       int set);
    Task<Result<Bytes>> inputArchive(std::vector<InputEntry> entries, int set);
    Task<Result<std::vector<InputEntry>>> inputEntries(Bytes archive, int set);

  private:
    // The selected device's input map: a software keyboard over the device for a software
    // layout, else the device object itself when it has one.
    [[nodiscard]] std::shared_ptr<InputMapDevice> inputDevice();

  public:
    // The store's fields. The observed ones notify the views' tracked passes through the
    // registrar; `links` and `opening` notify on every assignment.
    ObservationRegistrar registrar;
    Observed<std::vector<Link>> links{registrar, {}, Assignment::alwaysNotifies};
    Observed<std::unordered_map<DeviceCandidate, Device>> answered{registrar, {}};
    const std::shared_ptr<SoftwareKeyboards> keyboards;
    Observed<Status> idle{registrar, Status::noDevice()};
    Observed<std::map<std::string, std::string>> notices{registrar, {}};
    // Per model key text, the faults of its findings file: a read's (for the rest of the run:
    // what the file held is not in this run's findings) and a failed save's (until a save works).
    Observed<std::map<std::string, std::vector<FileNotice>>> findingFaults{registrar, {}};
    Observed<std::set<std::string>> switching{registrar, {}};
    Observed<std::map<std::string, std::string>> unrecovered{registrar, {}};
    std::map<std::string, double> costs;
    std::map<std::string, MonotonicClock::TimePoint> checked;
    Observed<int> generation{registrar, 0};
    Observed<std::map<std::string, std::map<int, LightEffect>>> effects{registrar, {}};
    // Per device id, how many restores of its originals were written: what the device holds
    // changed under every view that read it.
    Observed<std::map<std::string, int>> restored{registrar, {}};
    // Per device id, the keys of the notice actions under way (`journalAction`, `restoreAction`).
    Observed<std::map<std::string, std::set<std::string>>> actions{registrar, {}};
    std::function<Task<void>()> onTick;
    std::map<std::string, std::shared_ptr<DeviceSource>> sources;
    std::map<std::string, std::vector<DeviceCandidate>> discovered;
    std::vector<DeviceCandidate> candidates;
    Retry retry;
    Observed<Opening> opening{registrar, Opening{}, Assignment::alwaysNotifies};
    MonotonicClock::TimePoint startedAt;
    std::set<std::int64_t> inFlight;
    Session session;
    const std::shared_ptr<FindingStore> verdicts;
    std::map<std::string, std::set<Stored>> probing;
    std::map<std::string, Deferral> deferred;
    // Per device id, the settings whose probes learnt nothing: tries so far and the end of the
    // wait (the time point's maximum: resting until the next start).
    std::map<std::string, std::map<Stored, Deferral>> unlearnt;
    std::map<std::string, std::map<std::string, Chosen>> chosen;
    std::map<std::string, std::map<Stored, int>> reapplied;
    std::map<std::string, std::map<Stored, Deferral>> silenced;
    std::set<std::string> unanswered;
    std::unordered_map<DeviceCandidate, std::stop_source> listeners;
    std::unordered_map<DeviceCandidate, ChangeNotice> heard;
    std::unordered_map<DeviceCandidate, ChangeNotice> announced;
    std::map<std::string, MonotonicClock::TimePoint> sampled;
    std::optional<std::stop_source> watcher;
    std::unordered_map<DeviceCandidate, MonotonicClock::TimePoint> dozing;
    std::unordered_map<DeviceCandidate, int> drowsy;
    std::unordered_set<DeviceCandidate> roused;
    Observed<bool> isWatched{registrar, false};
    WriteQueue<QueueItem> queued;

  private:
    // The queue item of the probe of one setting of the device.
    [[nodiscard]] QueueItem probeItem(const std::string& id, const Stored& setting);
    // Clears a stored journal failure that the device's journal no longer calls for.
    void forgetResolvedJournal(const Device& device);
    // Whether the device's state notes a journal, its own or its other connection's, that
    // refuses the writes of its settings.
    [[nodiscard]] static bool isJournalNoted(const Device& device);
    // Publishes which settings of the device wait after learning nothing (their findings'
    // `waiting`): those whose wait has not ended, and all of them while a write the user asked
    // for is due on the device.
    void markWaiting(const std::string& id);
    // Looks for settings to probe once a wait after learning nothing has passed.
    Task<void> probeAgainAfter(std::string id, double seconds, std::stop_token token);
    // Probes the device again as soon as such a journal is recovered or set aside: the probes it
    // refused put probing off.
    void probeAfterJournal(const std::string& id);
    [[nodiscard]] MonotonicClock::TimePoint now() const { return services_.executor.clock().now(); }

    Services services_;
    Observed<std::optional<std::string>> selection_;
    // Wakes the tasks that wait for the write session to end.
    Signal writesEnded_;
    // Set by quit(), for the rest of the run.
    bool isQuitting_ = false;
    // The stop of the probe under way, seen by its job as the job's token; none between probes.
    // Asked at quit, when the store goes, and when something the user asked waits: the probe
    // stops at its next step.
    std::optional<std::stop_source> probeUnderWay_;
    // How many direct writes wait for the write session; the drain hands it over once only
    // probes are left.
    int directWaiting_ = 0;
    // The drains' notices still to be published with their device's read-back; kept when a
    // drain hands the session to a direct write, dropped when the queue is empty.
    std::map<std::string, std::string> unpublished_;
    // The write under way, a drain's item or a direct write; none between writes.
    std::optional<WriteQueue<QueueItem>::Named> writing_;
    // The serial of the next absence.
    std::uint64_t absences_ = 0;
};

}  // namespace cobaltine

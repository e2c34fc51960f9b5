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

#include "device_hid/SystemKeyMapping.h"
#include "peripherals/Result.h"
#include "peripherals/contract/ConnectionKey.h"
#include "peripherals/contract/DeviceCandidate.h"
#include "peripherals/contract/DeviceSource.h"
#include "peripherals/contract/ModelKey.h"
#include "peripherals/contract/MonotonicClock.h"
#include "peripherals/contract/UnitKey.h"
#include "peripherals/device/BatteryStatus.h"
#include "peripherals/device/ChangeNotice.h"
#include "peripherals/device/Connection.h"
#include "peripherals/device/DeviceState.h"
#include "peripherals/device/LightEffect.h"
#include "peripherals/device/Peripheral.h"
#include "peripherals/device/PeripheralKind.h"
#include "peripherals/device/Stored.h"
#include "peripherals/files/FindingStore.h"
#include "peripherals/policies/Chosen.h"
#include "peripherals/policies/Findings.h"
#include "peripherals/policies/Opening.h"
#include "peripherals/policies/Refresh.h"
#include "peripherals/policies/Session.h"
#include "peripherals/policies/WriteQueue.h"
#include "runtime/DeviceWorker.h"
#include "runtime/Executor.h"
#include "runtime/Log.h"
#include "runtime/Task.h"
#include "store/Defaults.h"
#include "store/Observation.h"
#include "store/SoftwareKeyboards.h"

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

        friend bool operator==(const Link&, const Link&) = default;
    };

    // One pending write: the write on the device object (any thread), what to run on the main
    // executor once it succeeded, and the settings it touches.
    struct QueueItem {
        std::function<cobaltine::Status(Peripheral&)> write;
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
    // The worker of a linked device object.
    [[nodiscard]] std::shared_ptr<DeviceWorker> workerOf(
        const std::shared_ptr<Peripheral>& device) {
        return workers_->of(device);
    }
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
    // Until setting probes and remembered choices come: nothing is probed or written again.
    void discover(const std::string& id, bool isArrival) { (void)id, (void)isArrival; }
    void reapply(const std::string& id) { (void)id; }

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
    Task<void> readWhole(Link link, Session::Reading reading, MonotonicClock::TimePoint started,
                         std::stop_token token);
    Task<void> watch(std::stop_token token);
    Task<void> hurried(std::stop_token token);

  public:
    // The store's fields. The observed ones notify the views' tracked passes through the
    // registrar; `links` and `opening` notify on every assignment.
    ObservationRegistrar registrar;
    Observed<std::vector<Link>> links{registrar, {}, Assignment::alwaysNotifies};
    Observed<std::unordered_map<DeviceCandidate, Device>> answered{registrar, {}};
    const std::shared_ptr<SoftwareKeyboards> keyboards;
    Observed<Status> idle{registrar, Status::noDevice()};
    Observed<std::map<std::string, std::string>> notices{registrar, {}};
    Observed<std::set<std::string>> switching{registrar, {}};
    Observed<std::map<std::string, std::string>> unrecovered{registrar, {}};
    std::map<std::string, double> costs;
    std::map<std::string, MonotonicClock::TimePoint> checked;
    Observed<int> generation{registrar, 0};
    Observed<std::map<std::string, std::map<int, LightEffect>>> effects{registrar, {}};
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
    // Clears a stored journal failure that the device's journal no longer calls for.
    void forgetResolvedJournal(const Device& device);
    [[nodiscard]] MonotonicClock::TimePoint now() const { return services_.executor.clock().now(); }

    Services services_;
    Observed<std::optional<std::string>> selection_;
    // The serial of the next absence.
    std::uint64_t absences_ = 0;
};

}  // namespace cobaltine

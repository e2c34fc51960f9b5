/*
 * Turns calls on the device capability interfaces into log entries and scripted answers, so a test
 * can assert what a caller asked for and in what order. A FakeDevice inherits one Fake
 * specialisation per capability, and they all reach one FakeScript through a single virtual
 * FakeBase. As a rule a getter hands its call text and a script field to FakeScript::read, and a
 * setter hands its call text and operation name to FakeScript::write; those two apply hangs,
 * cancellation, failures and hooks. A write changes no scripted answer by itself: a later read
 * shows its effect only if the test or afterWrite changes the field.
 */
#pragma once
// FakeDevice<Capabilities...>: a device object for tests that adopts exactly the capabilities
// named, answers reads from a shared FakeScript, and logs every call in order. Writes succeed
// unless the script says otherwise (`failures` by operation name).
//
//   auto script = std::make_shared<FakeScript>();
//   script->pointer = PointerSettings{...};
//   FakeDevice<PointerDevice, RateDevice> device(script);
//   ... state(device) ...
//   EXPECT_EQ(script->calls, (std::vector<std::string>{"pointerSettings", "rateState"}));
//
// A device may run on a device worker while the test goes on: every read and write takes the
// script's lock, `callsSoFar()` reads the calls under it, and `hang(operation)` makes calls of
// an operation block until `release(operation)`. A FakeDevice<NotifyingDevice> hands out a
// notice stream that the test feeds with `notify` and ends with `finishNotices`.
#include <fmt/format.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "peripherals/contract/AsyncStream.h"
#include "peripherals/contract/JobCancellation.h"
#include "peripherals/contract/ListedDevice.h"
#include "peripherals/device/AnalogKeyDevice.h"
#include "peripherals/device/AudioDevice.h"
#include "peripherals/device/HostDevice.h"
#include "peripherals/device/IndicatorDevice.h"
#include "peripherals/device/JournaledDevice.h"
#include "peripherals/device/LightingDevice.h"
#include "peripherals/device/NamingDevice.h"
#include "peripherals/device/NotedDevice.h"
#include "peripherals/device/NotifyingDevice.h"
#include "peripherals/device/Peripheral.h"
#include "peripherals/device/PermissionedDevice.h"
#include "peripherals/device/PersistentDevice.h"
#include "peripherals/device/PointerDevice.h"
#include "peripherals/device/PowerDevice.h"
#include "peripherals/device/ProbingDevice.h"
#include "peripherals/device/ProfileDevice.h"
#include "peripherals/device/RateDevice.h"
#include "peripherals/device/RestartingDevice.h"
#include "peripherals/device/RestorableDevice.h"
#include "peripherals/device/SensorDevice.h"
#include "peripherals/device/SnapshotDevice.h"
#include "peripherals/device/SwitchDevice.h"
#include "peripherals/device/TemporaryModeDevice.h"
#include "peripherals/device/TransientDevice.h"
#include "peripherals/device/WheelDevice.h"
#include "peripherals/input/InputArchiveDevice.h"
#include "peripherals/input/KeyboardDistributionDevice.h"
#include "peripherals/input/SoftwareKeysDevice.h"

namespace cobaltine::testing {

// What a FakeDevice answers, and what was asked of it.
struct FakeScript {
    // Logged as "identify", which is also its key in readFailures; the keys are call texts, not
    // the names of these fields.
    Result<PeripheralIdentity> identity = PeripheralIdentity{
        "Fake", Connection::wired,         std::nullopt, std::nullopt, PeripheralKind::mouse,
        true,   ProductID{0x1234, 0x5678}, std::nullopt};
    // An empty optional inside a Result is a successful read that found nothing, which callers can
    // tell apart from a failed read. The optional answers below start out the same way.
    Result<std::optional<BatteryStatus>> battery = std::optional<BatteryStatus>{};
    std::vector<std::string> reportLines;

    Result<PointerSettings> pointer = PointerSettings{};
    Result<std::optional<RateState>> rate = std::optional<RateState>{};
    Result<PowerState> power = PowerState{};
    Result<SensorState> sensor = SensorState{};
    Result<SwitchState> switches = SwitchState{};
    Result<WheelState> wheel = WheelState{};
    Result<IndicatorState> indicators = IndicatorState{};
    Result<std::optional<ProfileState>> profiles = std::optional<ProfileState>{};
    Result<LightingState> lighting = LightingState{};
    Result<std::optional<AnalogKeysState>> keys = std::optional<AnalogKeysState>{};
    // Fails until scripted, so a test that reads key travel has to assign a value first.
    Result<Travel> travel = fail(PeripheralError::notSupported);
    Result<AudioState> audio = AudioState{};
    Result<std::optional<EditableName>> name = std::optional<EditableName>{};
    Result<std::optional<HostState>> hosts = std::optional<HostState>{};
    Result<std::optional<InputLayout>> inputLayout = std::optional<InputLayout>{};
    Result<InputTable> inputTable = InputTable{};
    Result<std::optional<std::vector<InputEntry>>> inputSnapshot =
        std::optional<std::vector<InputEntry>>{};
    Result<Bytes> inputArchive = Bytes{};
    Result<std::vector<InputEntry>> inputEntries = std::vector<InputEntry>{};
    Result<std::optional<KeyboardArrangement>> softwareKeys = std::optional<KeyboardArrangement>{};
    Result<std::optional<bool>> declaredISO = std::optional<bool>{};
    Result<std::set<Stored>> persistent = std::set<Stored>{};
    Result<std::set<Stored>> restarting = std::set<Stored>{};
    // Not wrapped in a Result, so reads of it cannot report an error: readFailures and readsStop
    // have no effect on them. The same holds for means, notes, noticeMeans and announcement.
    std::set<Stored> transient;
    std::map<Stored, Means> means;
    std::map<Stored, int> probeRevisions;
    Result<Journal::State> journal = Journal::State{Journal::None{}};
    Result<std::optional<Connection>> journalElsewhere = std::optional<Connection>{};
    // How a recovery that succeeds ended.
    Recovery recovery = Recovery::rolledBack;
    Result<bool> canRestore = false;
    std::vector<DeviceNote> notes;
    // Has to be set before listing() is called on a fake with ListedDevice, because that call
    // dereferences it.
    std::optional<PeripheralIdentity> listing;
    Means noticeMeans = Means::available();
    ChangeNotice announcement;

    // Failures of write operations, by operation name ("setDPI", "setInput", ...). A list is
    // used up one call at a time; its last entry then stays.
    std::map<std::string, std::vector<PeripheralError>> failures;
    // Reads of an operation by call ("pointerSettings") answer these in turn, none giving the
    // scripted value; the last entry then stays. Only reads that can fail take them.
    std::map<std::string, std::vector<std::optional<PeripheralError>>> readFailures;
    // Reads that can fail fail `cancelled` while the job they run in is asked to stop, as a
    // device that reads in many requests stops between two of them.
    bool readsStop = false;
    // Writes answer `cancelled` with nothing written when the job they run in was asked to stop
    // by the time they would be sent, as a device that honours a stop inside its write.
    bool writesStop = false;
    // Every call, in order: the operation name, then its arguments where they matter.
    std::vector<std::string> calls;
    // Called after a write has been logged and before it returns (to change what later reads
    // give, as a real device would).
    std::function<void(const std::string& call)> afterWrite;
    // Called after a read has been logged and its value taken (to change what the reads after it
    // give, as a device whose user acts on it while it is read).
    std::function<void(const std::string& call)> afterRead;

    // `call` is the full text that is logged, while `operation` is the key into failures. They are
    // separate because the text carries arguments and because two overloads can share a name but
    // need separate failure lists.
    Status write(std::string call, const std::string& operation) {
        std::unique_lock guard(lock);
        // Logged before anything can block or fail, so a write that hangs, is cancelled or fails
        // still appears in calls.
        calls.push_back(call);
        waitWhileHanging(guard, call);
        // Checked after the hang, so a test can hold a write, ask its job to stop, release it and
        // see `cancelled`. Returning here skips afterWrite and leaves the failure list unconsumed.
        if (writesStop && jobCancelled()) return fail(PeripheralError::cancelled);
        // Runs before the failure lookup, so it is called for writes that then fail too, and a
        // failure it adds for this operation already applies to this call.
        if (afterWrite) afterWrite(call);
        auto it = failures.find(operation);
        if (it == failures.end() || it->second.empty()) return ok();
        const PeripheralError error = it->second.front();
        // With {A, B} the first call fails with A and is removed, and every later call fails with
        // B. A single-entry list therefore fails every call; an empty list lets them succeed.
        if (it->second.size() > 1) it->second.erase(it->second.begin());
        return fail(error);
    }
    // `value` is a reference into the script, so it is copied only here, under the lock. A change
    // the test makes while the call hangs is therefore what the call returns.
    template <class T>
    T read(const std::string& call, const T& value) {
        std::unique_lock guard(lock);
        calls.push_back(call);
        // True only when T can be built from a failure, as a Result can. For plain types such as
        // std::set the branch is discarded at compile time, since returning fail() would not
        // compile.
        if constexpr (requires { T(fail(PeripheralError::failure)); }) {
            // Checked before the hang, unlike in write: a stop requested while this read is
            // blocked does not cancel it, only the reads that start afterwards.
            if (readsStop && jobCancelled()) return fail(PeripheralError::cancelled);
        }
        waitWhileHanging(guard, call);
        if constexpr (requires { T(fail(PeripheralError::failure)); }) {
            // Looked up by the whole call text, arguments included, so a failure for one key is
            // listed under "keyTravel(4)" and leaves "keyTravel(5)" alone. Write failures use the
            // bare operation name instead.
            auto it = readFailures.find(call);
            if (it != readFailures.end() && !it->second.empty()) {
                const auto error = it->second.front();
                // With {none, A} the first read gives the value and every later one fails with A.
                // With {A, none} only the first read fails.
                if (it->second.size() > 1) it->second.erase(it->second.begin());
                if (error) return fail(*error);
            }
        }
        if (!afterRead) return value;
        // Copied before the hook runs, so a change the hook makes to this field is seen by the
        // next read and not by this one. The hook runs with the lock held, so it must not call the
        // helpers that take it, and it is skipped for reads that failed.
        T taken = value;
        afterRead(call);
        return taken;
    }

    // Taken by every read and write; `afterWrite` runs under it and must not call the helpers
    // below.
    std::mutex lock;

    // The calls so far, safe while a worker calls the device.
    std::vector<std::string> callsSoFar() {
        // Returns a copy, so the caller can compare it after the lock is released while more calls
        // are being logged.
        std::lock_guard guard(lock);
        return calls;
    }

    // From now on calls of the operation (the call's text before "(") block until released.
    void hang(const std::string& operation) {
        // Affects calls that reach the hang check after this point; one that has already passed it
        // runs to its end.
        std::lock_guard guard(lock);
        hanging_.insert(operation);
    }
    void release(const std::string& operation) {
        {
            // The lock is dropped before notifying, so that woken calls can take it at once. Every
            // call blocked on the operation continues, not just one.
            std::lock_guard guard(lock);
            hanging_.erase(operation);
        }
        changed_.notify_all();
    }
    // Waits in real time, at most `within`, until a call of the operation is blocked.
    bool waitUntilHanging(const std::string& operation,
                          std::chrono::milliseconds within = std::chrono::seconds(5)) {
        std::unique_lock guard(lock);
        // Tests a count rather than waiting for an event, so it returns at once if a call is
        // already blocked. The wait gives up the lock, which lets the worker's call get in and
        // block. False means that the time ran out.
        return changed_.wait_for(guard, within, [&] { return blocked_[operation] > 0; });
    }

    // The stream of the latest notices() call: the test feeds it and ends it.
    AsyncStream<ChangeNotice> openNotices() {
        // Bypasses read and write, so opening a stream is logged but cannot be hung or made to
        // fail by the script.
        auto [stream, feed] = AsyncStream<ChangeNotice>::make();
        std::lock_guard guard(lock);
        calls.push_back("notices");
        // Replaces the feed of any earlier stream, so notify and finishNotices act on the newest
        // one.
        feed_.emplace(std::move(feed));
        // The explicit move is needed: a name from a structured binding is not moved implicitly on
        // return.
        return std::move(stream);
    }
    // False when no stream is open or it has ended.
    bool notify(const ChangeNotice& notice) {
        // The feed is copied out under the lock and used after its release, so delivering a notice
        // does not hold up device calls on other threads.
        const auto feed = currentFeed();
        return feed && feed->yield(notice);
    }
    void finishNotices() {
        // Does nothing when no stream was opened. The feed stays stored afterwards, so a later
        // notify still reaches it and reports what yield returns.
        if (const auto feed = currentFeed()) feed->finish();
    }

  private:
    std::optional<AsyncStream<ChangeNotice>::Continuation> currentFeed() {
        std::lock_guard guard(lock);
        return feed_;
    }
    // The caller must hold the lock through `guard`. The wait releases it, so other threads can go
    // on making calls, reading the log or changing the script while this call is blocked.
    void waitWhileHanging(std::unique_lock<std::mutex>& guard, const std::string& call) {
        // "setDPI(800,none)" gives "setDPI"; a call without "(" is used whole, because find then
        // returns npos and substr takes everything.
        const std::string operation = call.substr(0, call.find('('));
        if (!hanging_.contains(operation)) return;
        // A count rather than a flag, since several threads may be blocked in the same operation.
        ++blocked_[operation];
        // Wakes waitUntilHanging. It cannot go on until the wait below gives up the lock, so by
        // then this call really is blocked.
        changed_.notify_all();
        changed_.wait(guard, [&] { return !hanging_.contains(operation); });
        --blocked_[operation];
    }

    // Shared by blocked calls and by waitUntilHanging, which wait for different things; notify_all
    // is needed so that the right one is among those woken.
    std::condition_variable changed_;
    std::set<std::string> hanging_;
    // Calls blocked now, by operation name; changed only under the lock.
    std::map<std::string, int> blocked_;
    std::optional<AsyncStream<ChangeNotice>::Continuation> feed_;
};

// One fake per capability; each reaches the shared script.
template <class Capability>
class Fake;

// Holds the script for all the fakes. They inherit it virtually, so a device with several
// capabilities has one FakeBase and one script pointer, and s() is not ambiguous in it.
class FakeBase {
  public:
    explicit FakeBase(std::shared_ptr<FakeScript> script) : script_(std::move(script)) {}

  protected:
    // Only the most derived FakeDevice constructs the shared base; this keeps the fakes
    // default-constructible as its bases.
    FakeBase() = default;
    // Const, yet it gives a mutable script, so const overrides can reach it too. The pointer must
    // not be null.
    FakeScript& s() const { return *script_; }
    std::shared_ptr<FakeScript> script_;
};

// Keeps an absent argument visible in the log: setDPI(800) without a second value is logged as
// "setDPI(800,none)".
inline std::string text(std::optional<int> v) {
    return v ? std::to_string(*v) : "none";
}
// Zone ids in order: "1 2 3".
inline std::string text(const std::vector<LightZone>& zones) {
    std::string ids;
    for (const LightZone& zone : zones)
        ids += (ids.empty() ? "" : " ") + std::to_string(zone.id);
    return ids;
}

// Puts the pass boundaries in the same log as the reads, so a test can check which calls were made
// between them.
template <>
class Fake<SnapshotDevice> : public SnapshotDevice, protected virtual FakeBase {
  public:
    void beginPass() override { s().calls.push_back("beginPass"); }
    void endPass() override { s().calls.push_back("endPass"); }
};
// Arguments are formatted into the log exactly as tests must spell them, with no space after the
// commas.
template <>
class Fake<PointerDevice> : public PointerDevice, protected virtual FakeBase {
  public:
    Result<PointerSettings> pointerSettings() override {
        return s().read("pointerSettings", s().pointer);
    }
    Status setDPI(int dpi, std::optional<int> v) override {
        return s().write(fmt::format("setDPI({},{})", dpi, text(v)), "setDPI");
    }
    Status setDPIStages(const DPIStages& d) override {
        // Logs the number of stages rather than their values: three stages with stage 2 active and
        // no profile give "setDPIStages(active:2,stages:3,profile:none)".
        return s().write(fmt::format("setDPIStages(active:{},stages:{},profile:{})", d.activeID,
                                     d.stages.size(), text(d.profile)),
                         "setDPIStages");
    }
    Status setLiftOff(int v) override {
        return s().write(fmt::format("setLiftOff({})", v), "setLiftOff");
    }
    Status setHoldStage(const HoldStage& h) override {
        // The flag is formatted as a word, as in "setHoldStage(400,true)".
        return s().write(fmt::format("setHoldStage({},{})", h.dpi, h.isEnabled), "setHoldStage");
    }
};
template <>
class Fake<RateDevice> : public RateDevice, protected virtual FakeBase {
  public:
    Result<std::optional<RateState>> rateState() override {
        // Three outcomes can be scripted: a rate state, no state at all, or an error.
        return s().read("rateState", s().rate);
    }
    Status setPollingRate(PollingRate r) override {
        return s().write(fmt::format("setPollingRate({})", r.hertz), "setPollingRate");
    }
};
template <>
class Fake<PowerDevice> : public PowerDevice, protected virtual FakeBase {
  public:
    Result<PowerState> powerState() override { return s().read("powerState", s().power); }
    Status setPower(PowerSetting p, int v) override {
        return s().write(fmt::format("setPower({},{})", toText(p), v), "setPower");
    }
    Status setPower(PowerSwitch w, bool on) override {
        // Logged as setPower like the overload above, but its failures are listed under
        // "setPowerSwitch", so each can be made to fail alone. hang("setPower") blocks both,
        // because it goes by the logged text.
        return s().write(fmt::format("setPower({},isOn:{})", toText(w), on), "setPowerSwitch");
    }
    Status setPowerActive(PowerSetting p, bool on) override {
        return s().write(fmt::format("setPowerActive({},{})", toText(p), on), "setPowerActive");
    }
};
template <>
class Fake<SensorDevice> : public SensorDevice, protected virtual FakeBase {
  public:
    Result<SensorState> sensorState() override { return s().read("sensorState", s().sensor); }
    Status setSensor(SensorSetting k, int v) override {
        return s().write(fmt::format("setSensor({},{})", toText(k), v), "setSensor");
    }
};
template <>
class Fake<SwitchDevice> : public SwitchDevice, protected virtual FakeBase {
  public:
    Result<SwitchState> switchState() override { return s().read("switchState", s().switches); }
    Status setSwitch(SwitchSetting k, int v) override {
        return s().write(fmt::format("setSwitch({},{})", toText(k), v), "setSwitch");
    }
};
template <>
class Fake<WheelDevice> : public WheelDevice, protected virtual FakeBase {
  public:
    Result<WheelState> wheelState() override { return s().read("wheelState", s().wheel); }
    Status setWheel(WheelSetting k, bool on) override {
        return s().write(fmt::format("setWheel({},{})", toText(k), on), "setWheel");
    }
};
template <>
class Fake<IndicatorDevice> : public IndicatorDevice, protected virtual FakeBase {
  public:
    Result<IndicatorState> indicatorState() override {
        return s().read("indicatorState", s().indicators);
    }
    Status setIndicators(const std::vector<IndicatorMode>& m) override {
        // Only the number of modes is logged, so a test cannot tell two lists of equal length
        // apart by the call text.
        return s().write(fmt::format("setIndicators({})", m.size()), "setIndicators");
    }
};
// Activating, creating or deleting a profile leaves the scripted profiles as they were. A test
// whose caller reads the state back updates them in afterWrite.
template <>
class Fake<ProfileDevice> : public ProfileDevice, protected virtual FakeBase {
  public:
    Result<std::optional<ProfileState>> profileState() override {
        return s().read("profileState", s().profiles);
    }
    Status activateProfile(int p) override {
        return s().write(fmt::format("activateProfile({})", p), "activateProfile");
    }
    Status createProfile(int p) override {
        return s().write(fmt::format("createProfile({})", p), "createProfile");
    }
    Status deleteProfile(int p) override {
        return s().write(fmt::format("deleteProfile({})", p), "deleteProfile");
    }
};
template <>
class Fake<LightingDevice> : public LightingDevice, protected virtual FakeBase {
  public:
    Result<LightingState> lightingState() override {
        return s().read("lightingState", s().lighting);
    }
    Status setBrightness(int v, const std::vector<LightZone>& z, std::optional<int> p) override {
        // An empty zone list leaves its place blank, as in
        // "setBrightness(50,zones:,profile:none)"; zones 1 and 2 give "zones:1 2".
        return s().write(fmt::format("setBrightness({},zones:{},profile:{})", v, text(z), text(p)),
                         "setBrightness");
    }
    // The effect itself is left out of the log; only the zones and the profile can be asserted.
    Status setEffect(const LightEffect&, const std::vector<LightZone>& z,
                     std::optional<int> p) override {
        return s().write(fmt::format("setEffect(zones:{},profile:{})", text(z), text(p)),
                         "setEffect");
    }
    // The effect kind is not logged, only the seconds and the profile.
    Status setLightIdle(int seconds, std::optional<LightEffect::Kind>,
                        std::optional<int> p) override {
        return s().write(fmt::format("setLightIdle({},profile:{})", seconds, text(p)),
                         "setLightIdle");
    }
};
template <>
class Fake<AnalogKeyDevice> : public AnalogKeyDevice, protected virtual FakeBase {
  public:
    Result<std::optional<AnalogKeysState>> analogKeysState() override {
        return s().read("analogKeysState", s().keys);
    }
    Result<Travel> keyTravel(int key) override {
        // Every key gets the same scripted travel; the key number appears only in the log and in
        // the readFailures lookup.
        return s().read(fmt::format("keyTravel({})", key), s().travel);
    }
    // The key list is not logged, so a write for chosen keys looks the same in the log as one
    // without a list. setRapidTrigger leaves its list out too.
    Status setActuation(int v, const std::optional<std::vector<int>>&,
                        std::optional<int> p) override {
        return s().write(fmt::format("setActuation({},profile:{})", v, text(p)), "setActuation");
    }
    Status setRapidTrigger(const RapidTrigger&, const std::optional<std::vector<int>>&,
                           std::optional<int> p) override {
        return s().write(fmt::format("setRapidTrigger(profile:{})", text(p)), "setRapidTrigger");
    }
    Status setContinuousRapidTrigger(bool on, std::optional<int> p) override {
        return s().write(fmt::format("setContinuousRapidTrigger({},profile:{})", on, text(p)),
                         "setContinuousRapidTrigger");
    }
    Status setSnapTap(const SnapTap&, std::optional<int> p) override {
        return s().write(fmt::format("setSnapTap(profile:{})", text(p)), "setSnapTap");
    }
};
template <>
class Fake<AudioDevice> : public AudioDevice, protected virtual FakeBase {
  public:
    Result<AudioState> audioState() override { return s().read("audioState", s().audio); }
    Status setAudio(AudioSetting k, int v) override {
        return s().write(fmt::format("setAudio({},{})", toText(k), v), "setAudio");
    }
};
template <>
class Fake<NamingDevice> : public NamingDevice, protected virtual FakeBase {
  public:
    Result<std::optional<EditableName>> deviceName() override {
        return s().read("deviceName", s().name);
    }
    Status setDeviceName(const std::string& n) override {
        return s().write(fmt::format("setDeviceName({})", n), "setDeviceName");
    }
};
template <>
class Fake<HostDevice> : public HostDevice, protected virtual FakeBase {
  public:
    Result<std::optional<HostState>> hostState() override {
        return s().read("hostState", s().hosts);
    }
    Status performHost(const HostOrder& o) override {
        // Only the action of the order is logged.
        return s().write(fmt::format("performHost({})", toText(o.action)), "performHost");
    }
};
// The input-map operations, shared by the plain and the archive fake.
template <class Base>
class FakeInputMap : public Base, protected virtual FakeBase {
  public:
    // A template over Base so that the same overrides serve InputMapDevice and InputArchiveDevice,
    // both of which declare these operations as virtual.
    Result<std::optional<InputLayout>> inputLayout() override {
        return s().read("inputLayout", s().inputLayout);
    }
    Result<InputTable> inputTable(int set) override {
        // One table answers for every set. To give sets different tables, change s().inputTable
        // between the reads, for example in afterRead.
        return s().read(fmt::format("inputTable({})", set), s().inputTable);
    }
    Status setInput(const InputEntry& e, int set) override {
        return s().write(fmt::format("setInput({},set:{})", e.slot, set), "setInput");
    }
};
template <>
class Fake<InputMapDevice> : public FakeInputMap<InputMapDevice> {};
// Adds the archive reads. They log the set alone and ignore their other argument, so the scripted
// result is returned whatever entries or bytes are passed in.
template <>
class Fake<InputArchiveDevice> : public FakeInputMap<InputArchiveDevice> {
  public:
    Result<std::optional<std::vector<InputEntry>>> inputSnapshot(InputSnapshot, int set) override {
        return s().read(fmt::format("inputSnapshot(set:{})", set), s().inputSnapshot);
    }
    Result<Bytes> inputArchive(const std::vector<InputEntry>&, int set) override {
        return s().read(fmt::format("inputArchive(set:{})", set), s().inputArchive);
    }
    Result<std::vector<InputEntry>> inputEntries(const Bytes&, int set) override {
        return s().read(fmt::format("inputEntries(set:{})", set), s().inputEntries);
    }
};
template <>
class Fake<SoftwareKeysDevice> : public SoftwareKeysDevice, protected virtual FakeBase {
  public:
    Result<std::optional<KeyboardArrangement>> softwareKeys() override {
        return s().read("softwareKeys", s().softwareKeys);
    }
};
template <>
class Fake<KeyboardDistributionDevice> : public KeyboardDistributionDevice,
                                         protected virtual FakeBase {
  public:
    Result<std::optional<bool>> declaredISO() override {
        return s().read("declaredISO", s().declaredISO);
    }
};
template <>
class Fake<PersistentDevice> : public PersistentDevice, protected virtual FakeBase {
  public:
    Result<std::set<Stored>> persistent() override {
        return s().read("persistent", s().persistent);
    }
};
template <>
class Fake<RestartingDevice> : public RestartingDevice, protected virtual FakeBase {
  public:
    Result<std::set<Stored>> restarting() override {
        return s().read("restarting", s().restarting);
    }
};
template <>
class Fake<TransientDevice> : public TransientDevice, protected virtual FakeBase {
  public:
    // Returns a plain set, so this read can hang and run afterRead but cannot fail.
    std::set<Stored> transient() override { return s().read("transient", s().transient); }
};
template <>
class Fake<PermissionedDevice> : public PermissionedDevice, protected virtual FakeBase {
  public:
    std::map<Stored, Means> means() override { return s().read("means", s().means); }
};
template <>
class Fake<ProbingDevice> : public ProbingDevice, protected virtual FakeBase {
  public:
    Status rewrite(const Stored& key) override {
        return s().write(fmt::format("rewrite({})", key.name()), "rewrite");
    }
    // Answers straight from the script: it is not logged and does not hang or run hooks, so it
    // will not show up in a test's expected calls.
    std::map<Stored, int> probeRevisions() const override { return s().probeRevisions; }
};
template <>
class Fake<JournaledDevice> : public JournaledDevice, protected virtual FakeBase {
  public:
    Result<Journal::State> journalState() override { return s().read("journalState", s().journal); }
    Result<Recovery> recoverJournal() override {
        // Handled as a write, so it can hang, honour writesStop and fail through
        // failures["recoverJournal"]. The scripted ending is returned only when that write
        // succeeds.
        const Status written = s().write("recoverJournal", "recoverJournal");
        if (!written) return fail(written.error());
        return s().recovery;
    }
    Status setJournalAside() override { return s().write("setJournalAside", "setJournalAside"); }
    Result<std::optional<Connection>> journalElsewhere() override {
        return s().read("journalElsewhere", s().journalElsewhere);
    }
};
template <>
class Fake<RestorableDevice> : public RestorableDevice, protected virtual FakeBase {
  public:
    Result<bool> canRestore() override { return s().read("canRestore", s().canRestore); }
    // Success leaves canRestore unchanged; a test that expects it to change sets it in afterWrite.
    Status restoreOriginal() override { return s().write("restoreOriginal", "restoreOriginal"); }
};
template <>
class Fake<TemporaryModeDevice> : public TemporaryModeDevice, protected virtual FakeBase {
  public:
    Status leaveTemporaryMode() override {
        return s().write("leaveTemporaryMode", "leaveTemporaryMode");
    }
};
template <>
class Fake<NotedDevice> : public NotedDevice, protected virtual FakeBase {
  public:
    std::vector<DeviceNote> notes() override { return s().read("notes", s().notes); }
};
template <>
class Fake<NotifyingDevice> : public NotifyingDevice, protected virtual FakeBase {
  public:
    AsyncStream<ChangeNotice> notices() override { return s().openNotices(); }
    // Logged like other reads, so asking for the means adds an entry beside the "notices" entry of
    // opening the stream.
    Means noticeMeans() override { return s().read("noticeMeans", s().noticeMeans); }
    ChangeNotice announces() override { return s().read("announces", s().announcement); }
};
template <>
class Fake<ListedDevice> : public ListedDevice, protected virtual FakeBase {
  public:
    // Not logged, so it leaves no trace in the expected calls.
    PeripheralIdentity listing() const override { return *s().listing; }
};

// As the most derived class it constructs the virtual FakeBase itself, and the fakes' own default
// construction of that base is skipped. Each capability may be named only once, since a class
// cannot list the same direct base twice.
template <class... Capabilities>
class FakeDevice final : public Peripheral,
                         protected virtual FakeBase,
                         public Fake<Capabilities>... {
  public:
    // Without an argument the device makes its own script, reached through script(). Passing one
    // lets the test keep it, or share it between devices that then log into the same list.
    explicit FakeDevice(std::shared_ptr<FakeScript> script = std::make_shared<FakeScript>())
        : FakeBase(std::move(script)) {}

    // Gives direct access without locking. While a worker may be calling the device, hold the
    // script's `lock` to change a field, and read the log through callsSoFar().
    FakeScript& script() const { return *script_; }

    Result<PeripheralIdentity> identify() override { return s().read("identify", s().identity); }
    Result<std::optional<BatteryStatus>> battery() override {
        return s().read("battery", s().battery);
    }
    std::vector<std::string> report() override { return s().read("report", s().reportLines); }
};

}  // namespace cobaltine::testing

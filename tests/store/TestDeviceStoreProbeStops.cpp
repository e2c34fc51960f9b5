// The store's probes of a first start against the emulated devices of each family, stopped at
// every request they send: the device's whole memory and running state before the probes is
// compared with the state after. Whatever stops the probes (a user's write on another device, the
// quit, or both), the device ends as it was, or as the same probes leave it unstopped, and then
// the user has the notice that says so.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "corsair_device/CorsairPeripheral.h"
#include "emulators/corsair/BragiEmulator.h"
#include "emulators/corsair/CorsairPresets.h"
#include "emulators/logitech/LogitechEmulator.h"
#include "emulators/razer/RazerEmulator.h"
#include "logitech_device/LogitechMouse.h"
#include "peripherals/contract/ControlTransport.h"
#include "peripherals/contract/ReportTransport.h"
#include "peripherals/files/OriginalFiles.h"
#include "razer_device/Channel.h"
#include "via_device/ViaKeyboard.h"
#include "tests/peripherals/TemporaryFolder.h"
#include "tests/store/WriteFixture.h"
#include "tests/support/CutSweep.h"
#include "tests/support/FakeClock.h"
#include "tests/via_device/ViaBench.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

// Counts the requests a device object sends and holds the one numbered `held` (from 0, counted
// from `start`) on the device's thread until the test releases it.
class RequestGate {
  public:
    void start(std::optional<std::size_t> held) {
        const std::lock_guard guard(lock_);
        isCounting_ = true;
        count_ = 0;
        held_ = held;
    }
    // Called on the device's thread as each request goes out.
    void pass() {
        std::unique_lock guard(lock_);
        if (!isCounting_) return;
        if (held_ != count_++) return;
        isHolding_ = true;
        changed_.wait(guard, [this] { return !isHolding_; });
    }
    [[nodiscard]] bool isHolding() {
        const std::lock_guard guard(lock_);
        return isHolding_;
    }
    void release() {
        const std::lock_guard guard(lock_);
        isHolding_ = false;
        held_.reset();
        changed_.notify_all();
    }
    [[nodiscard]] std::size_t count() {
        const std::lock_guard guard(lock_);
        return count_;
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool isCounting_ = false;
    bool isHolding_ = false;
    std::size_t count_ = 0;
    std::optional<std::size_t> held_;
};

class GatedControl final : public ControlTransport {
  public:
    GatedControl(std::shared_ptr<ControlTransport> inner, std::shared_ptr<RequestGate> gate)
        : inner_(std::move(inner)), gate_(std::move(gate)) {}
    AnyStatus send(ByteView report) override {
        gate_->pass();
        return inner_->send(report);
    }
    AnyResult<Bytes> receive() override { return inner_->receive(); }

  private:
    std::shared_ptr<ControlTransport> inner_;
    std::shared_ptr<RequestGate> gate_;
};

class GatedReports final : public ReportTransport {
  public:
    GatedReports(std::shared_ptr<ReportTransport> inner, std::shared_ptr<RequestGate> gate)
        : inner_(std::move(inner)), gate_(std::move(gate)) {}
    Status write(ByteView report) override {
        gate_->pass();
        return inner_->write(report);
    }
    Result<Bytes> receive(Seconds timeout) override { return inner_->receive(timeout); }
    void discardPending() override { inner_->discardPending(); }
    std::shared_ptr<ReportObservers> unsolicited() const override { return inner_->unsolicited(); }
    bool repeatsLastInput() const override { return inner_->repeatsLastInput(); }
    std::optional<Connection> connection() const override { return inner_->connection(); }

  private:
    std::shared_ptr<ReportTransport> inner_;
    std::shared_ptr<RequestGate> gate_;
};

// The device's whole memory and what it runs beside it, by name.
using SweptMemory = std::map<std::string, Bytes>;

// One emulated device of a family behind a gated transport, with its own originals folder.
struct SweptUnit {
    std::shared_ptr<Peripheral> peripheral;
    std::function<SweptMemory()> memory;
    std::shared_ptr<TemporaryFolder> originals = std::make_shared<TemporaryFolder>();
};

struct SweptFamily {
    const char* name;
    std::function<SweptUnit(std::shared_ptr<RequestGate>)> make;
};

std::string sweptHex(const Bytes& bytes) {
    std::string text;
    for (const std::uint8_t byte : bytes)
        text += fmt::format("{:02x}", byte);
    return text;
}

SweptUnit razerUnit(const razer::RazerEmulator::Model& model, std::shared_ptr<RequestGate> gate) {
    SweptUnit unit;
    auto emulator = std::make_shared<razer::RazerEmulator>(model);
    unit.peripheral = std::make_shared<razer::Channel>(
        std::make_shared<GatedControl>(emulator, std::move(gate)), model.productID, model.name,
        std::make_shared<OriginalFiles>(unit.originals->store()), [](Seconds) {});
    // Every value a read returns: the settings in effect and those of each stored profile, the
    // active profile and stage among them. A reply's arguments are padded with zeros, so trailing
    // zeros of a value (kept as the write that set it sent them) tell nothing.
    unit.memory = [emulator] {
        SweptMemory memory;
        for (const auto& [key, value] : emulator->contents()) {
            Bytes shown = value;
            while (!shown.empty() && shown.back() == 0)
                shown.pop_back();
            memory[sweptHex(key)] = shown;
        }
        return memory;
    };
    return unit;
}

SweptUnit logitechUnit(bool readsStage, std::shared_ptr<RequestGate> gate) {
    using logitech::LogitechEmulator;
    LogitechEmulator::Model mouse;
    mouse.features.push_back(LogitechEmulator::extendedReportRateID);
    mouse.readsStage = readsStage;
    SweptUnit unit;
    auto emulator = std::make_shared<LogitechEmulator>(
        LogitechEmulator::Mode::receiver, std::map<std::uint8_t, LogitechEmulator::Model>{{1, mouse}});
    auto clock = std::make_shared<FakeClock>();
    emulator->setElapse([clock](Seconds span) { clock->advance(span); });
    unit.peripheral = std::make_shared<logitech::LogitechMouse>(
        std::make_shared<GatedReports>(emulator, std::move(gate)),
        std::make_shared<OriginalFiles>(unit.originals->store()), clock);
    unit.memory = [emulator] {
        const LogitechEmulator::Model model = *emulator->model(1);
        SweptMemory memory;
        for (const auto& [address, bytes] : model.memory)
            memory[fmt::format("sector {:04x}", address)] = bytes;
        memory["in effect"] = model.inEffect;
        memory["onboard"] = {static_cast<std::uint8_t>(model.isOnboard)};
        memory["profile"] = {model.activeProfile[0], model.activeProfile[1]};
        memory["stage"] = {model.activeStage};
        memory["sensor"] = {static_cast<std::uint8_t>(model.sensorX >> 8),
                            static_cast<std::uint8_t>(model.sensorX & 0xFF),
                            static_cast<std::uint8_t>(model.sensorY >> 8),
                            static_cast<std::uint8_t>(model.sensorY & 0xFF)};
        memory["rate"] = {model.rateIndex, model.interval};
        return memory;
    };
    return unit;
}

SweptUnit corsairUnit(corsair::BragiEmulator::Config config, std::shared_ptr<RequestGate> gate) {
    SweptUnit unit;
    const int length = config.length;
    const bool isReceiver = !config.isWired;
    auto emulator = std::make_shared<corsair::BragiEmulator>(std::move(config));
    auto clock = std::make_shared<FakeClock>();
    emulator->setElapse([clock](Seconds span) { clock->advance(span); });
    unit.peripheral = std::make_shared<corsair::CorsairPeripheral>(
        std::make_shared<GatedReports>(emulator, std::move(gate)), length, "M", isReceiver, true,
        std::make_shared<OriginalFiles>(unit.originals->store()), "AB12",
        [clock](Seconds span) { clock->advance(span); }, clock);
    // Every file, and every property of the receiver and the peripheral (the running profile,
    // its stage and the DPI among them).
    unit.memory = [emulator] {
        SweptMemory memory;
        for (const auto& [id, bytes] : emulator->files())
            memory[fmt::format("file {:04x}", id)] = bytes;
        for (const std::uint8_t address : {0, 1})
            for (std::uint16_t id = 0; id < 0x200; ++id)
                if (const auto value = emulator->property(address, id))
                    memory[fmt::format("property {}.{:04x}", address, id)] = {
                        static_cast<std::uint8_t>(*value >> 24),
                        static_cast<std::uint8_t>(*value >> 16),
                        static_cast<std::uint8_t>(*value >> 8), static_cast<std::uint8_t>(*value)};
        return memory;
    };
    return unit;
}

SweptUnit viaUnit(std::shared_ptr<RequestGate> gate) {
    SweptUnit unit;
    const ViaBench bench(via::ViaEmulator::Model::b1ProReceiver());
    auto emulator = bench.emulator;
    unit.peripheral = std::make_shared<via::ViaKeyboard>(
        std::make_shared<GatedReports>(emulator, std::move(gate)), viaCandidate(emulator->model()),
        std::make_shared<OriginalFiles>(unit.originals->store()), bench.clock);
    unit.memory = [emulator] {
        const auto [press, release] = emulator->debounce();
        return SweptMemory{{"keymap", emulator->keymap()},
                           {"sleep", emulator->sleepRecord()},
                           {"debounce", {press, release}}};
    };
    return unit;
}

const std::vector<SweptFamily>& sweptFamilies() {
    static const std::vector<SweptFamily> families{
        {"a Razer Naga V3 Pro on its cable",
         [](std::shared_ptr<RequestGate> gate) {
             return razerUnit(razer::RazerEmulator::Model::nagaV3ProWired(), std::move(gate));
         }},
        {"a lit Razer mouse whose wheel zone answers its writes as an unknown command",
         [](std::shared_ptr<RequestGate> gate) {
             auto model = razer::RazerEmulator::Model::litMouse();
             model.lights[1].takesWrites = false;
             return razerUnit(model, std::move(gate));
         }},
        {"a Corsair mouse behind its receiver",
         [](std::shared_ptr<RequestGate> gate) {
             return corsairUnit(corsair::CorsairPresets::receiver(), std::move(gate));
         }},
        {"a Keychron keyboard through its receiver", viaUnit},
        {"a Logitech mouse behind its receiver",
         [](std::shared_ptr<RequestGate> gate) { return logitechUnit(true, std::move(gate)); }},
        {"a Logitech mouse whose firmware refuses the read of its running stage",
         [](std::shared_ptr<RequestGate> gate) { return logitechUnit(false, std::move(gate)); }},
    };
    return families;
}

// What stops the probes at the held request.
enum class SweepStopper { none, userWrite, quit, both };

std::string stopperName(SweepStopper stopper) {
    switch (stopper) {
        case SweepStopper::none: return "unstopped";
        case SweepStopper::userWrite: return "a user's write on another device";
        case SweepStopper::quit: return "the quit";
        case SweepStopper::both: return "a user's write on another device, then the quit";
    }
    return "";
}

// The store with the family's device just arrived on a first start (no findings), and a mouse
// at another location whose settings are known editable, for the user's write.
struct SweepRun {
    std::shared_ptr<RequestGate> gate = std::make_shared<RequestGate>();
    SweptUnit unit;
    std::unique_ptr<WriteFixture> f;
    std::string otherId;

    explicit SweepRun(const SweptFamily& family) : unit(family.make(gate)) {
        f = std::make_unique<WriteFixture>(Findings(), unit.peripheral,
                                           std::make_shared<FakeScript>());
        DeviceStore::Link other = linkOf({.location = 21, .name = "Other"});
        auto script = std::make_shared<FakeScript>();
        script->pointer = mousePointer();
        other.peripheral = std::make_shared<Mouse>(script);
        other.device.findings = editable(mouseSettings());
        other.device.state = *state(*other.peripheral);
        otherId = other.device.id;
        f->store->links.change([&](std::vector<DeviceStore::Link>& links) { links.push_back(other); });
    }

    // Every device worker ends before the devices and folders go: none is left detached with a
    // job of its own.
    ~SweepRun() {
        for (const DeviceStore::Link& link : f->store->links.get())
            if (link.worker) (void)link.worker->stop(Seconds{5});
    }
    SweepRun(const SweepRun&) = delete;
    SweepRun& operator=(const SweepRun&) = delete;

    // How the probed device ended: its memory, its notice and its locks.
    struct End {
        SweptMemory memory;
        std::optional<std::string> notice;
        std::map<Stored, Lock> locks;
        bool isQuitDone = true;
    };

    // Runs the store until the gate holds its request (true) or the store is idle; in short
    // slices, as a held request posts nothing that would wake the executor.
    bool runUntilHeld() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until)
            if (f->executor.runUntil([&] { return gate->isHolding() || f->isIdle(); },
                                     Seconds{0.01}))
                return gate->isHolding();
        return false;
    }

    // Runs the first start's probes, holding the request numbered `held` while the stopper acts;
    // none when no such request went out.
    std::optional<End> run(std::optional<std::size_t> held, SweepStopper stopper) {
        gate->start(held);
        f->store->discover(f->id, true);
        if (held && !runUntilHeld()) return std::nullopt;
        auto quitting = std::make_shared<std::optional<QuitOutcome>>();
        if (stopper == SweepStopper::userWrite || stopper == SweepStopper::both) {
            f->store->setSelection(otherId);
            f->store->setDPI(1200, std::nullopt);
        }
        if (stopper == SweepStopper::quit || stopper == SweepStopper::both)
            spawn(f->executor, into(f->store->quit(2.0), quitting));
        f->executor.runUntilIdle();
        gate->release();
        End end;
        if (stopper == SweepStopper::quit || stopper == SweepStopper::both) {
            end.isQuitDone =
                f->executor.runUntil([&] { return quitting->has_value(); }, Seconds{20}) &&
                (*quitting)->isDone();
        } else {
            EXPECT_TRUE(f->drained());
        }
        end.memory = unit.memory();
        const auto& notices = f->store->notices.get();
        if (const auto notice = notices.find(f->id); notice != notices.end())
            end.notice = notice->second;
        end.locks = f->shown().locks(f->link().device.findings, DeviceStore::version());
        return end;
    }
};

}  // namespace

// A probe stopped at any request ends as it would unstopped: it reads the state once more and
// puts back what its write changed, whatever the answer of the write (a zone refused as an
// unknown command after the one before it was written included); and no probe writes what its
// driver cannot read back (the sensor's DPI and the running stage of a Logitech mouse that does
// not tell its stage). The Logitech mouse used to be left at 800 DPI on its sensor (from 1600) and
// on its default stage, with no notice.
TEST(DeviceStoreProbeStops, AFirstStartsProbesLeaveEveryDeviceAsItWasWhateverStopsThem) {
    for (const SweptFamily& family : sweptFamilies()) {
        SCOPED_TRACE(family.name);
        SweepRun unstopped(family);
        const SweptMemory before = unstopped.unit.memory();
        const auto reference = unstopped.run(std::nullopt, SweepStopper::none);
        ASSERT_TRUE(reference.has_value());
        const std::size_t requests = unstopped.gate->count();
        ASSERT_GT(requests, 0u);
        // Unstopped, a device left changed comes with its notice.
        if (reference->memory != before) {
            EXPECT_TRUE(reference->notice.has_value()) << "changed with no notice";
        }

        for (const std::size_t held : cutSweep::cutsOf(requests - 1, 6)) {
            for (const SweepStopper stopper : {SweepStopper::userWrite, SweepStopper::quit, SweepStopper::both}) {
                SCOPED_TRACE(fmt::format("held at request {} of {}, stopped by {}", held,
                                         requests, stopperName(stopper)));
                SweepRun stopped(family);
                ASSERT_EQ(stopped.unit.memory(), before);
                const auto end = stopped.run(held, stopper);
                ASSERT_TRUE(end.has_value()) << "the request was never sent";
                EXPECT_TRUE(end->isQuitDone);
                if (end->memory != before) {
                    EXPECT_EQ(end->memory, reference->memory) << "left otherwise than unstopped";
                    EXPECT_TRUE(end->notice.has_value()) << "left changed with no notice";
                }
                // Stopped by the user's write alone, the stopped probe is made again: the
                // probes learn what they learn unstopped.
                if (stopper == SweepStopper::userWrite) {
                    EXPECT_EQ(end->locks, reference->locks);
                }
            }
        }
    }
}

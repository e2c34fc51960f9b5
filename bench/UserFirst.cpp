// How long what the user asks waits behind the setting probes the store makes on its own. Every
// demo device (`--demo=all`) on a first start: fresh defaults and findings, so each device probes
// every setting it has not proven. Once the devices have arrived, with their probes queued, the
// Razer Naga is selected (the device on screen) and:
//   1. "Restore original settings" is confirmed on it at once;
//   2. its DPI is changed as soon as the DPI is no longer locked for checking;
//   3. the DPI of another mouse is changed as soon as that is no longer locked.
// For each it prints how long the write waited before the drain began it (the write itself is the
// same either way), against the time one probe takes (median and longest, from one probe's end
// to the next), and how long the Naga's DPI stayed locked. Goal: no wait longer than one probe.
// Usage: bench_user_first [seconds to wait for the devices, default 30]
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/QtExecutor.h"
#include "app/shell/DemoSources.h"
#include "drivers/Drivers.h"
#include "peripherals/files/FindingFiles.h"
#include "store/DeviceStore.h"

using namespace cobaltine;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// The demo's keyboards are emulated: no keymap of a real keyboard is touched.
class NoKeyMapping final : public SystemKeyMapping {
  public:
    Answer apply(const std::vector<KeyRemap>&, const DeviceCandidate&) override {
        return Answer::refused;
    }
};

// One ask: what it does, and the queue entry whose leaving tells that the drain began it.
struct Ask {
    std::string name;
    std::string device;
    std::string key;
    Clock::time_point asked;
    std::optional<double> waited;
};

class Bench {
  public:
    Bench(DeviceStore& store, double arrivalLimit) : store_(store), arrivalLimit_(arrivalLimit) {}

    // Called every few milliseconds on the main executor's thread.
    void step() {
        countProbes();
        for (Ask& ask : asks_)
            if (!ask.waited && !isQueued(ask.device, ask.key)) ask.waited = secondsSince(ask.asked);
        switch (phase_) {
            case Phase::arriving: return arriving();
            case Phase::nagaLocked: return nagaLocked();
            case Phase::otherLocked: return otherLocked();
            case Phase::finishing: return finishing();
            case Phase::done: return;
        }
    }
    [[nodiscard]] bool isDone() const { return phase_ == Phase::done; }

    void print() const {
        std::vector<double> steps = probeSteps_;
        std::sort(steps.begin(), steps.end());
        std::printf("devices listed: %zu, probes queued at the asks: %zu, probes ended: %zu\n",
                    devicesAtAsk_, probesAtAsk_, steps.size());
        if (!steps.empty())
            std::printf("one probe: median %.3f s, longest %.3f s\n", steps[steps.size() / 2],
                        steps.back());
        if (nagaUnlocked_)
            std::printf("the Naga's DPI locked for checking for %.3f s after the asks began\n",
                        *nagaUnlocked_);
        for (const Ask& ask : asks_) {
            if (ask.waited)
                std::printf("%-44s waited %.3f s before its write began\n", ask.name.c_str(),
                            *ask.waited);
            else
                std::printf("%-44s still waiting after %.3f s\n", ask.name.c_str(),
                            secondsSince(ask.asked));
        }
    }

  private:
    enum class Phase { arriving, nagaLocked, otherLocked, finishing, done };

    [[nodiscard]] bool isQueued(const std::string& device, const std::string& key) const {
        const auto entries = store_.queued.named();
        return std::any_of(entries.begin(), entries.end(), [&](const auto& e) {
            return e.device == device && e.key == key;
        });
    }
    [[nodiscard]] std::size_t queuedProbes() const {
        const auto entries = store_.queued.named();
        return static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), [](const auto& e) {
            return e.key.starts_with(DeviceStore::probeKeyPrefix);
        }));
    }
    // A probe ends when its setting leaves the device's probing set.
    void countProbes() {
        std::size_t probing = 0;
        for (const auto& [id, settings] : store_.probing)
            probing += settings.size();
        if (probing < lastProbing_) {
            if (lastProbeEnd_) {
                const double step = secondsSince(*lastProbeEnd_);
                for (std::size_t i = probing; i < lastProbing_; ++i)
                    probeSteps_.push_back(i + 1 == lastProbing_ ? step : 0.0);
            }
            lastProbeEnd_ = Clock::now();
        }
        if (probing > lastProbing_ && !lastProbeEnd_) lastProbeEnd_ = Clock::now();
        lastProbing_ = probing;
    }
    [[nodiscard]] bool isDPIFree(const DeviceStore::Device& device) const {
        if (!device.state.pointer) return false;
        const auto locks = device.state.locks(device.findings, DeviceStore::version());
        return !locks.contains(Stored::pointer(PointerSetting::dpi));
    }
    [[nodiscard]] std::optional<DeviceStore::Device> device(const std::string& id) const {
        for (const auto& d : store_.devices())
            if (d.id == id) return d;
        return std::nullopt;
    }
    void changeDPI(const DeviceStore::Device& d, const std::string& name) {
        store_.setSelection(d.id);
        const int dpi = d.state.pointer->dpi.value_or(800) == 800 ? 1600 : 800;
        asks_.push_back({name, d.id, "dpi", Clock::now(), std::nullopt});
        store_.setDPI(dpi, std::nullopt);
    }

    void arriving() {
        if (!started_) started_ = Clock::now();
        const auto devices = store_.devices();
        if (devices.size() != devicesSeen_) {
            devicesSeen_ = devices.size();
            lastArrival_ = Clock::now();
        }
        const bool isSettled = lastArrival_ && secondsSince(*lastArrival_) > 3.0;
        if (!(isSettled && queuedProbes() > 0) && secondsSince(*started_) < arrivalLimit_) return;
        for (const auto& d : devices) {
            if (d.name.find("Naga") != std::string::npos && !naga_) naga_ = d.id;
            else if (d.state.pointer && d.kind == PeripheralKind::mouse && !other_ &&
                     d.name.find("Naga") == std::string::npos)
                other_ = d.id;
        }
        if (!naga_) {
            std::printf("no Naga listed\n");
            phase_ = Phase::done;
            return;
        }
        devicesAtAsk_ = devices.size();
        probesAtAsk_ = queuedProbes();
        asksBegan_ = Clock::now();
        store_.setSelection(*naga_);
        asks_.push_back({"restore original settings of the Naga", *naga_, "restore", Clock::now(),
                         std::nullopt});
        store_.restoreOriginal();
        phase_ = Phase::nagaLocked;
    }
    void nagaLocked() {
        const auto d = device(*naga_);
        if (!d) return;
        if (!isDPIFree(*d)) return;
        nagaUnlocked_ = secondsSince(*asksBegan_);
        changeDPI(*d, "DPI of the Naga (on screen)");
        phase_ = other_ ? Phase::otherLocked : Phase::finishing;
    }
    void otherLocked() {
        const auto d = device(*other_);
        if (!d || !isDPIFree(*d)) return;
        changeDPI(*d, "DPI of " + d->name);
        phase_ = Phase::finishing;
    }
    void finishing() {
        if (std::all_of(asks_.begin(), asks_.end(), [](const Ask& a) { return a.waited; }))
            phase_ = Phase::done;
    }

    DeviceStore& store_;
    double arrivalLimit_;
    Phase phase_ = Phase::arriving;
    std::optional<Clock::time_point> started_;
    std::optional<Clock::time_point> lastArrival_;
    std::optional<Clock::time_point> asksBegan_;
    std::size_t devicesSeen_ = 0;
    std::size_t devicesAtAsk_ = 0;
    std::size_t probesAtAsk_ = 0;
    std::optional<std::string> naga_;
    std::optional<std::string> other_;
    std::optional<double> nagaUnlocked_;
    std::vector<Ask> asks_;
    std::size_t lastProbing_ = 0;
    std::optional<Clock::time_point> lastProbeEnd_;
    std::vector<double> probeSteps_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const double arrivalLimit = argc > 1 ? std::atof(argv[1]) : 30.0;
    // A first start: defaults and findings in a fresh folder.
    QTemporaryDir home;
    if (!home.isValid()) return 1;
    const std::filesystem::path root = home.path().toStdString();
    auto demo = DemoSources::make(DemoSources::temporaryRoot(), DemoSet::all);
    if (!demo) {
        std::fprintf(stderr, "%s\n", demo.error().c_str());
        return 1;
    }
    QtExecutor executor;
    Defaults defaults(root / "config");
    NoKeyMapping keyMapping;
    const std::vector<DriverCatalog>& catalogs = drivers();
    DemoSources& sources = **demo;
    DeviceStore store(DeviceStore::Services{
        executor, defaults, std::make_shared<FindingFiles>(root / "data"),
        [&sources, &catalogs] { return sources.sources(catalogs); }, keyMapping});
    store.start();

    Bench bench(store, arrivalLimit);
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        bench.step();
        if (bench.isDone()) QCoreApplication::quit();
    });
    timer.start(2);
    // Every ask is given at most two minutes.
    QTimer::singleShot(std::chrono::seconds(static_cast<int>(arrivalLimit) + 120),
                       [] { QCoreApplication::quit(); });
    application.exec();
    bench.print();
    std::fflush(stdout);
    sources.removeFolder();
    // The device workers may still be at work: end without running destructors, as the
    // program does.
    std::_Exit(0);
}

// The probe road of a Corsair mouse on its cable: the simulated backend hosts the Bragi emulator,
// the store opens the mouse through the registry's sources, and the probes of its fresh model
// write every setting back as the device holds it (properties, and the files of its active
// on-board profile through the journal) and record what they found; nothing on the device
// changes.
#include <gtest/gtest.h>

#include <map>

#include "device_hid/DeviceSources.h"
#include "drivers/Drivers.h"
#include "emulators/bluetooth/SimulatedCentral.h"
#include "emulators/bluetooth/SimulatedClassicPlatform.h"
#include "emulators/corsair/BragiEmulator.h"
#include "emulators/corsair/CorsairPresets.h"
#include "emulators/hid/EmulatedReportDevice.h"
#include "emulators/hid/SimulatedHidBackend.h"
#include "peripherals/files/OriginalFiles.h"
#include "runtime/ThreadExecutor.h"
#include "tests/store/StoreFixture.h"

using namespace cobaltine;
using namespace cobaltine::testing;
using corsair::BragiEmulator;

namespace {

// The NIGHTSWORD on its cable with live stages, the second active and its DPI shown, whose
// receiver side restarts on a polling-rate change as the device does; opened by a store whose
// findings know nothing of its model yet.
struct CorsairProbeRoad : StoreFixture {
    std::shared_ptr<BragiEmulator> emulator;

    CorsairProbeRoad() : CorsairProbeRoad(liveStages()) {}
    explicit CorsairProbeRoad(BragiEmulator::Config config) {
        emulator = std::make_shared<BragiEmulator>(std::move(config));
        emulator->setFaults(
            BragiEmulator::Faults{.rateRestart = BragiEmulator::RateRestart::answered});
        auto backend = std::make_shared<SimulatedHidBackend>();
        (void)backend->plug(EmulatedReportDevice::make(emulator, emulator->properties()));
        sources = deviceSources(
            drivers(), std::make_shared<OriginalFiles>(folder.store()),
            std::make_shared<MemoryConfirmations>(), backend,
            std::make_shared<SimulatedCentral>(std::make_shared<ThreadExecutor>(".bluetooth")),
            std::make_shared<SimulatedClassicPlatform>(
                std::make_shared<ThreadExecutor>(".classic")));
    }

    [[nodiscard]] static BragiEmulator::Config liveStages() {
        auto config = corsair::CorsairPresets::liveStages();
        config.peripheral[0x0020] = 1600;
        return config;
    }

    // Opens the device, selects it and lets every probe run.
    void probeAll() {
        store->start();
        ASSERT_TRUE(executor.runUntil(
            [&] { return !store->links.get().empty() && store->inFlight.empty(); }, Seconds{10}));
        ASSERT_TRUE(settled());
        ASSERT_EQ(store->links.get().size(), 1u);
        store->setSelection(id());
        ASSERT_TRUE(drained());
    }

    [[nodiscard]] const DeviceStore::Link& link() const { return store->links.get().front(); }
    [[nodiscard]] std::string id() const { return link().device.id; }
    // Every property the mouse holds.
    [[nodiscard]] std::map<std::uint16_t, std::optional<std::uint32_t>> properties() const {
        std::map<std::uint16_t, std::optional<std::uint32_t>> held;
        for (const auto& [id, value] : corsair::CorsairPresets::liveStages().peripheral)
            held[id] = emulator->property(0, id);
        return held;
    }
};

}  // namespace

TEST(DeviceStoreCorsairProbes, AFreshModelsSettingsAreWrittenBackAndFoundEditable) {
    CorsairProbeRoad f;
    // As found: the probes begin as the mouse arrives, on its own worker, and may hold it in
    // host mode at any moment after.
    const auto filesBefore = f.emulator->files();
    const auto propertiesBefore = f.properties();
    f.store->start();
    ASSERT_TRUE(f.executor.runUntil(
        [&] { return !f.store->links.get().empty() && f.store->inFlight.empty(); }, Seconds{10}));
    ASSERT_TRUE(f.settled());
    ASSERT_EQ(f.store->links.get().size(), 1u);
    f.store->setSelection(f.id());

    ASSERT_TRUE(f.drained());
    ASSERT_TRUE(f.link().device.findings.has_value());
    const Findings& found = *f.link().device.findings;
    // Settings in properties, in the properties file's stages and in profile files alike.
    for (const Stored& setting :
         {Stored::pointer(PointerSetting::dpi), Stored::pointer(PointerSetting::stageValues),
          Stored::pointer(PointerSetting::activeStage), Stored::pointer(PointerSetting::liftOff),
          Stored::rate, Stored::power(PowerSetting::idle), Stored::powerActive(PowerSetting::idle),
          Stored::sensor(SensorSetting::motionSync), Stored::brightness, Stored::effect,
          Stored::inputs, Stored::activeProfile})
        EXPECT_EQ(found[setting], Finding::editable) << setting.name();
    EXPECT_TRUE(f.store->probing[f.id()].empty());
    EXPECT_FALSE(f.store->notices.get().contains(f.id()));
    // The probes wrote, and what they wrote is what the mouse held.
    EXPECT_GT(f.emulator->stateChanges(), 0);
    EXPECT_EQ(f.emulator->files(), filesBefore);
    EXPECT_EQ(f.properties(), propertiesBefore);
    // The device reports which settings it keeps in its profiles and which restart it.
    EXPECT_TRUE(f.link().device.state.persistent.contains(Stored::effect));
    EXPECT_EQ(f.link().device.state.restarting, std::set<Stored>{Stored::rate});
}

// The probes keep the originals of what they rewrite, and rewrite it unchanged: a fresh device
// still holds its originals, so no restore is offered, on the mouse and on the keyboard alike.
TEST(DeviceStoreCorsairProbes, AFreshDeviceIsOfferedNoRestoreAfterItsProbes) {
    for (auto config :
         {CorsairProbeRoad::liveStages(), corsair::CorsairPresets::clipperKeyboard()}) {
        CorsairProbeRoad f(std::move(config));
        f.probeAll();
        EXPECT_GT(f.emulator->stateChanges(), 0);
        EXPECT_FALSE(f.link().device.state.canRestore) << f.link().device.name;
    }
}

// A polling-rate change the mouse answers and does not take, whether its receiver side restarts
// on it or not: the window shows the rate the mouse holds with the notice that the change was
// not confirmed, and the mouse is left in its own control (mode 1) for other programs.
TEST(DeviceStoreCorsairProbes, ARateChangeTheMouseDoesNotKeepIsShownUnconfirmed) {
    for (const auto restart :
         {BragiEmulator::RateRestart::none, BragiEmulator::RateRestart::answered}) {
        SCOPED_TRACE(restart == BragiEmulator::RateRestart::none ? "no restart" : "restart");
        CorsairProbeRoad f;
        f.probeAll();
        const auto shown = [&f] { return f.link().device.state.rate; };
        ASSERT_TRUE(shown());
        ASSERT_EQ(shown()->polling.hertz, 1000);
        f.emulator->setFaults(
            BragiEmulator::Faults{.dropsPropertyWrites = true, .rateRestart = restart});
        const auto slower = PollingRate::make(shown()->polling.listed(), 125);
        ASSERT_TRUE(slower.has_value());
        f.store->setPollingRate(*slower);
        ASSERT_TRUE(f.drained());
        EXPECT_EQ(shown()->polling.hertz, 1000);
        EXPECT_TRUE(shown()->isEditable);
        EXPECT_EQ(f.emulator->property(0, 0x0003), 1u);
        const auto& notices = f.store->notices.get();
        ASSERT_TRUE(notices.contains(f.id()));
        EXPECT_EQ(notices.at(f.id()), "change.rejected");
    }
}

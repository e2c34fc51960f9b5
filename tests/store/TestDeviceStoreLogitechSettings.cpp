// The settings road of a Logitech mouse behind its receiver: the simulated backend hosts the
// HID++ emulator, the store opens the mouse through the registry's sources, probes the settings of
// its fresh model, and writes a DPI, a polling rate and a batch of button assignments; each lands
// in the emulator's running profile and the store publishes what it reads back.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "device_hid/DeviceSources.h"
#include "drivers/Drivers.h"
#include "emulators/bluetooth/SimulatedCentral.h"
#include "emulators/bluetooth/SimulatedClassicPlatform.h"
#include "emulators/hid/EmulatedReportDevice.h"
#include "emulators/hid/SimulatedHidBackend.h"
#include "emulators/logitech/LogitechEmulator.h"
#include "peripherals/files/OriginalFiles.h"
#include "runtime/ThreadExecutor.h"
#include "tests/device_hid/HidDevices.h"
#include "tests/store/StoreFixture.h"

using namespace cobaltine;
using namespace cobaltine::testing;
using logitech::LogitechEmulator;

namespace {

constexpr std::uint16_t firstProfile = 0x0001;

// The standard mouse with both report-rate features, behind its receiver on the simulated
// backend, opened by a store whose findings know nothing of its model yet.
struct LogitechSettingsRoad : StoreFixture {
    std::shared_ptr<LogitechEmulator> emulator;

    LogitechSettingsRoad() {
        LogitechEmulator::Model mouse;
        mouse.features.push_back(LogitechEmulator::reportRateID);
        mouse.features.push_back(LogitechEmulator::extendedReportRateID);
        emulator = std::make_shared<LogitechEmulator>(
            LogitechEmulator::Mode::receiver, std::map<std::uint8_t, LogitechEmulator::Model>{{1, mouse}});
        auto backend = std::make_shared<SimulatedHidBackend>();
        (void)backend->plug(EmulatedReportDevice::make(emulator, emulator->properties()));
        sources = deviceSources(
            drivers(), std::make_shared<OriginalFiles>(folder.store()),
            std::make_shared<MemoryConfirmations>(), backend,
            std::make_shared<SimulatedCentral>(std::make_shared<ThreadExecutor>(".bluetooth")),
            std::make_shared<SimulatedClassicPlatform>(std::make_shared<ThreadExecutor>(".classic")));
    }

    [[nodiscard]] const DeviceStore::Link& link() const { return store->links.get().front(); }
    [[nodiscard]] const DeviceState& shown() const { return link().device.state; }
    [[nodiscard]] std::string id() const { return link().device.id; }
    // The running profile's sector as the emulator holds it.
    [[nodiscard]] Bytes profile() const { return emulator->model(1)->memory.at(firstProfile); }
};

// A stage's x value in a profile sector: five-byte records from byte 4, low byte first.
int stageDPI(const Bytes& sector, std::size_t stage) {
    return sector[4 + 5 * stage] | (sector[5 + 5 * stage] << 8);
}

Bytes binding(const Bytes& sector, std::size_t button) {
    return Bytes(sector.begin() + static_cast<std::ptrdiff_t>(48 + 4 * button),
                 sector.begin() + static_cast<std::ptrdiff_t>(52 + 4 * button));
}

}  // namespace

TEST(DeviceStoreLogitechSettings, AFreshModelIsProbedThenTakesADPIARateAndButtons) {
    LogitechSettingsRoad f;
    f.store->start();
    ASSERT_TRUE(f.executor.runUntil(
        [&] { return !f.store->links.get().empty() && f.store->inFlight.empty(); }, Seconds{10}));
    ASSERT_TRUE(f.settled());
    ASSERT_EQ(f.store->links.get().size(), 1u);
    f.store->setSelection(f.id());

    // The probes of the fresh model: every setting the mouse shows is written back as it holds
    // it and found editable; the emulator's profile is unchanged by them.
    const Bytes before = f.profile();
    ASSERT_TRUE(f.drained());
    ASSERT_TRUE(f.link().device.findings.has_value());
    const Findings& found = *f.link().device.findings;
    for (const Stored& setting :
         {Stored::pointer(PointerSetting::dpi), Stored::pointer(PointerSetting::stageValues),
          Stored::rate, Stored::inputs, Stored::power(PowerSetting::idle)})
        EXPECT_EQ(found[setting], Finding::editable) << setting.name();
    EXPECT_TRUE(f.store->probing[f.id()].empty());
    EXPECT_EQ(f.profile(), before);
    EXPECT_FALSE(f.store->notices.get().contains(f.id()));

    // The DPI of the running stage (stage 1 of 400, 800, 1600, 3200).
    ASSERT_TRUE(f.shown().pointer.has_value());
    ASSERT_EQ(f.shown().pointer->dpi, 400);
    f.store->setDPI(1200, std::nullopt);
    ASSERT_TRUE(f.drained());
    EXPECT_EQ(stageDPI(f.profile(), 0), 1200);
    EXPECT_EQ(f.shown().pointer->dpi, 1200);
    EXPECT_FALSE(f.store->notices.get().contains(f.id()));

    // The rate behind a receiver is profile byte 0: index 3 for 1000 Hz.
    ASSERT_TRUE(f.shown().rate.has_value());
    ASSERT_EQ(f.shown().rate->polling.hertz, 250);
    const auto faster = PollingRate::make(f.shown().rate->polling.listed(), 1000);
    ASSERT_TRUE(faster.has_value());
    f.store->setPollingRate(*faster);
    ASSERT_TRUE(f.drained());
    EXPECT_EQ(f.profile()[0], 3);
    EXPECT_EQ(f.shown().rate->polling.hertz, 1000);
    EXPECT_FALSE(f.store->notices.get().contains(f.id()));

    // Back and forward swapped in one batch.
    const std::vector<InputEntry> swapped{{3, InputAction::mouse(MouseButton::forward)},
                                          {4, InputAction::mouse(MouseButton::back)}};
    const Bytes back = binding(f.profile(), 3);
    const Bytes forward = binding(f.profile(), 4);
    const auto result = f.run(f.store->setInputs(swapped, 1), Seconds{20});
    ASSERT_TRUE(result.has_value());
    ASSERT_TRUE(*result) << toText(result->error());
    EXPECT_EQ((*result)->applied.size(), 2u);
    EXPECT_TRUE((*result)->rejected.empty());
    EXPECT_EQ((*result)->interruption, std::nullopt);
    EXPECT_EQ(binding(f.profile(), 3), forward);
    EXPECT_EQ(binding(f.profile(), 4), back);
    ASSERT_TRUE(f.drained());
    ASSERT_TRUE(f.shown().inputs.has_value());
    EXPECT_EQ(found[Stored::inputs], Finding::editable);
    EXPECT_FALSE(f.store->notices.get().contains(f.id()));

    // What the store reads of the profile is what the emulator holds.
    const auto table = f.run(f.store->inputTable(1), Seconds{20});
    ASSERT_TRUE(table.has_value() && table->has_value());
    const auto& entries = (*table)->entries;
    for (const InputEntry& entry : swapped)
        EXPECT_NE(std::ranges::find(entries, entry), entries.end()) << entry.slot;
    // The earlier writes held: the DPI and the rate.
    EXPECT_EQ(stageDPI(f.profile(), 0), 1200);
    EXPECT_EQ(f.profile()[0], 3);
}

// The road of a ROCCAT Kone II on its cable: the registered sources open it from the simulated HID
// backend with the originals folder they were given, and the store writes a button batch and a
// lighting effect through it; what the store reads back and publishes is what the emulator holds.
// The mouse's pauses between a write and its status polls are recorded, not slept.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "drivers/Drivers.h"
#include "emulators/turtle_beach/Kone2HidDescription.h"
#include "peripherals/EnumNames.h"
#include "tests/store/SourceOpened.h"
#include "tests/store/WriteFixture.h"
#include "turtle_beach_device/Kone2Mouse.h"

using namespace cobaltine;
using namespace cobaltine::testing;
using turtlebeach::Kone2Emulator;
using turtlebeach::Kone2Mouse;

namespace {

// The pauses the mouse asked for, from its worker.
struct Kone2StorePauses {
    std::mutex lock;
    std::vector<Seconds> spans;
};

// The registered catalogues, with the Kone II's factory building the mouse on a recording pause.
std::vector<DriverCatalog> kone2StoreCatalogs(const std::shared_ptr<Kone2StorePauses>& pauses) {
    std::vector<DriverCatalog> catalogs = drivers();
    for (DriverCatalog& catalog : catalogs)
        for (FeatureProfile& profile : catalog.features)
            if (profile.id == Kone2Mouse::profile().id)
                profile.make = [pauses](std::shared_ptr<FeatureExchange> exchange,
                                        DeviceCandidate candidate, HIDInterface,
                                        std::shared_ptr<OriginalStore> originals) {
                    return std::make_shared<Kone2Mouse>(
                        std::move(exchange), candidate.productID, candidate.name,
                        candidate.serialNumber, std::move(originals), [pauses](Seconds span) {
                            std::lock_guard guard(pauses->lock);
                            pauses->spans.push_back(span);
                        });
                };
    return catalogs;
}

}  // namespace

TEST(DeviceStoreKone2, AButtonBatchAndAnEffectReachTheMouseAndAreReadBack) {
    const auto emulator = std::make_shared<Kone2Emulator>();
    TemporaryFolder originals;
    const auto pauses = std::make_shared<Kone2StorePauses>();
    const SourceOpened opened = sourceOpened(kone2StoreCatalogs(pauses),
                                             {turtlebeach::Kone2HidDescription::device(emulator)},
                                             originals.store(), Kone2Mouse::profile().id);
    const auto& mouse = opened.device;
    ASSERT_NE(std::dynamic_pointer_cast<Kone2Mouse>(mouse), nullptr);
    const auto identity = mouse->identify();
    ASSERT_TRUE(identity) << toText(identity.error());
    EXPECT_EQ(identity->name, "Kone II");
    WriteFixture f(editable(Stored::all()), mouse);

    // Slots 3 and 4 of profile 1: bytes 15 to 22 of its buttons block.
    const std::vector<InputEntry> base{{3, InputAction::mouse(MouseButton::middle)},
                                       {4, InputAction::key(0, 0x05)}};
    const auto result = f.run(f.store->setInputs(base, 1));
    ASSERT_TRUE(result && result->has_value())
        << (result && !result->has_value() ? toText(result->error()) : "no result");
    EXPECT_EQ((*result)->applied, base);
    const Bytes buttons = emulator->buttons(0);
    EXPECT_EQ(Bytes(buttons.begin() + 15, buttons.begin() + 23),
              (Bytes{0x00, 0x00, 0x03, 0x01, 0x00, 0x05, 0x00, 0x06}));
    const auto table = f.run(f.store->inputTable(1));
    ASSERT_TRUE(table && table->has_value());
    EXPECT_EQ((*table)->entries[3], base[0]);
    EXPECT_EQ((*table)->entries[4], base[1]);

    const LightEffect breathing(LightEffect::Kind::breathing, {RGB{0, 0, 255}}, 4);
    f.store->setEffect(breathing, {LightZone(0), LightZone(1), LightZone(2)});
    ASSERT_TRUE(f.runDrain());
    EXPECT_FALSE(f.store->notices.get().contains(f.id));
    const Bytes settings = emulator->settings(0);
    EXPECT_EQ(settings[30], 0x03);               // the breathing code
    EXPECT_EQ(settings[31], 5);                  // speed plus one
    EXPECT_EQ(emulator->effective(), settings);  // the profile was activated again
    ASSERT_TRUE(f.shown().lighting.has_value());
    ASSERT_EQ(f.shown().lighting->zones.size(), 3u);
    for (const auto& zone : f.shown().lighting->zones)
        EXPECT_EQ(zone.effect, breathing);

    // The blocks' originals went into the folder the source was given; no real time was slept.
    EXPECT_TRUE(std::ranges::any_of(
        std::filesystem::directory_iterator(originals.store()),
        [](const auto& entry) { return entry.path().filename().string().ends_with("-b0"); }));
    std::lock_guard guard(pauses->lock);
    EXPECT_FALSE(pauses->spans.empty());
}

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "drivers/RegisteredSources.h"
#include "emulators/apple/AppleEmulator.h"
#include "emulators/bluetooth/SimulatedCentral.h"
#include "emulators/bluetooth/SimulatedClassicPlatform.h"
#include "emulators/hid/SimulatedHidBackend.h"
#include "emulators/via/ViaHidDescription.h"
#include "runtime/ThreadExecutor.h"
#include "tests/store/StoreFixture.h"
#include "via_device/ViaGenericKeyboard.h"
#include "via_device/ViaKeyboard.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

// Points the user files folder into the test's own folder while it lives.
class StoreViaDataHome {
  public:
    explicit StoreViaDataHome(const std::filesystem::path& folder) {
        if (const char* old = std::getenv("XDG_DATA_HOME")) old_ = old;
        ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    }
    ~StoreViaDataHome() {
        if (old_)
            ::setenv("XDG_DATA_HOME", old_->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }

  private:
    std::optional<std::string> old_;
};

}  // namespace

// The registry's sources find a B1 Pro behind its receiver, another vendor's VIA keyboard and an
// Apple mouse in the simulated backend; the store opens the B1 Pro as a ViaKeyboard and
// identifies it, the other keyboard, once it confirms the protocol, as a ViaGenericKeyboard, and
// lists the mouse under Apple with the battery the system reports.
TEST(DeviceStoreVia, TheRegistryFindsAB1ProAndAnAppleMouse) {
    StoreFixture f;
    const StoreViaDataHome home(f.folder.root() / "data");
    auto backend = std::make_shared<SimulatedHidBackend>();
    const auto keyboard =
        std::make_shared<via::ViaEmulator>(via::ViaEmulator::Model::b1ProReceiver());
    (void)backend->plug(via::ViaHidDescription::device(keyboard));
    const auto mouse = std::make_shared<apple::AppleEmulator>();
    (void)backend->plug(mouse);
    const auto other = std::make_shared<via::ViaEmulator>(via::ViaEmulator::Model::otherVendor());
    (void)backend->plug(via::ViaHidDescription::device(other, 0x0017'1000));

    f.sources = registeredSources(
        backend, std::make_shared<SimulatedCentral>(std::make_shared<ThreadExecutor>(".bluetooth")),
        std::make_shared<SimulatedClassicPlatform>(std::make_shared<ThreadExecutor>(".classic")))();
    f.store->start();
    ASSERT_TRUE(f.executor.runUntil(
        [&] { return f.store->devices().size() == 3 && f.store->inFlight.empty(); }, Seconds{10}));

    const auto devices = f.store->devices();
    const auto named = [&](const std::string& name) {
        return std::find_if(devices.begin(), devices.end(),
                            [&](const DeviceStore::Device& d) { return d.name == name; });
    };
    const auto b1 = named("B1 Pro");
    ASSERT_NE(b1, devices.end());
    EXPECT_EQ(b1->vendorID, 0x3434);
    EXPECT_EQ(b1->productID, 0x0F1B);                            // the receiver's candidate
    EXPECT_EQ(b1->unit, UnitKey(0x3434, 0x071B, std::nullopt));  // the linked keyboard
    EXPECT_EQ(b1->connection, Connection::wireless);
    EXPECT_EQ(b1->firmware, "1.0.2");
    EXPECT_EQ(b1->kind, PeripheralKind::keyboard);
    EXPECT_TRUE(b1->isKnown);
    const auto links = f.store->links.get();
    const auto link = std::find_if(links.begin(), links.end(),
                                   [](const auto& l) { return l.device.name == "B1 Pro"; });
    ASSERT_NE(link, links.end());
    EXPECT_NE(std::dynamic_pointer_cast<via::ViaKeyboard>(link->peripheral), nullptr);

    const auto generic = std::find_if(links.begin(), links.end(), [](const auto& l) {
        return l.device.name == "Open VIA Keyboard";
    });
    ASSERT_NE(generic, links.end());
    EXPECT_NE(std::dynamic_pointer_cast<via::ViaGenericKeyboard>(generic->peripheral), nullptr);
    EXPECT_FALSE(generic->device.isKnown);

    // Its name without the brand, found by the Apple system monitor of the USB vendor id.
    const auto apple = named("Mouse");
    ASSERT_NE(apple, devices.end());
    EXPECT_EQ(apple->id.rfind("apple-5ac.", 0), 0u) << apple->id;
    EXPECT_EQ(apple->vendorID, 0x05AC);
    EXPECT_EQ(apple->battery, (BatteryStatus{.percent = 64, .isCharging = std::nullopt}));
}

#pragma once
// A Corsair device object over a Bragi emulator, with its originals kept in a temporary folder.
// `reopen` makes a new device object on the same emulator and folder, as after a restart.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "BragiFixture.h"
#include "corsair_device/CorsairPeripheral.h"
#include "emulators/corsair/BragiEmulator.h"
#include "peripherals/TemporaryFolder.h"
#include "peripherals/files/OriginalFiles.h"
#include "support/FakeClock.h"

namespace cobaltine::corsair {

class CorsairDeviceFixture : public ::testing::Test {
  protected:
    using Config = BragiEmulator::Config;
    using Faults = BragiEmulator::Faults;
    using Kind = BragiProfile::Kind;

    CorsairPeripheral& open(Config config) {
        length = config.length;
        isReceiver = !config.isWired;
        device = std::make_shared<BragiEmulator>(std::move(config));
        device->setElapse([clock = clock](Seconds span) { clock->advance(span); });
        return reopen();
    }
    CorsairPeripheral& reopen() {
        peripheral = std::make_unique<CorsairPeripheral>(
            device, length, "M", isReceiver, true,
            through ? through : std::shared_ptr<OriginalStore>(store), "AB12",
            [clock = clock](Seconds span) { clock->advance(span); }, clock);
        return *peripheral;
    }
    // `open`, through a transport that counts the reads of the running profile the device object
    // sends on the cable (`profileReads`) and presses the device's profile button just after the
    // one numbered `pressAt`, where set: the user picking another profile mid-operation.
    CorsairPeripheral& openWatched(Config config) {
        open(std::move(config));
        constexpr std::uint8_t readOrder = 0x02;
        constexpr std::uint16_t activeProfileID = 0x006E;
        auto watched = std::make_shared<HookedBragiTransport>(device);
        watched->afterWrite = [this](ByteView report) {
            // Sessions framing: address, 0x01, session, order, property id.
            if (report.size() > 5 && report[3] == readOrder &&
                report[4] == (activeProfileID & 0xFF) && report[5] == activeProfileID >> 8 &&
                ++profileReads == pressAt)
                device->pressProfileButton();
        };
        peripheral = std::make_unique<CorsairPeripheral>(
            watched, length, "M", isReceiver, true, store, "AB12",
            [clock = clock](Seconds span) { clock->advance(span); }, clock);
        return *peripheral;
    }
    // The unit's originals as the device object files them.
    [[nodiscard]] UnitOriginals unit(int product) const {
        return UnitOriginals(store, "bragi", UnitKey(CorsairPeripheral::vendorID, product, "AB12"));
    }
    // Runs `body` inside one file transaction of the device object's link.
    Status inFiles(const std::function<Status(BragiLink::Files&)>& body) {
        auto ran = peripheral->link().files<bool>([&](BragiLink::Files& files) -> Result<bool> {
            if (auto done = body(files); !done) return fail(done.error());
            return true;
        });
        if (!ran) return fail(ran.error());
        return ok();
    }
    // The file writes (starts, continuations, creations, deletions) the device received.
    [[nodiscard]] int fileWrites() const {
        int count = 0;
        for (const auto& request : device->requests())
            if (request.order == 0x06 || request.order == 0x07 || request.order == 0x0B ||
                request.order == 0x0C)
                ++count;
        return count;
    }
    // The file writes begun.
    [[nodiscard]] int fileStarts() const {
        int count = 0;
        for (const auto& request : device->requests())
            if (request.order == 0x06) ++count;
        return count;
    }
    [[nodiscard]] bool wroteAnything() const {
        for (const auto& request : device->requests())
            if (request.order == 0x01 || request.order == 0x06 || request.order == 0x07 ||
                request.order == 0x0B || request.order == 0x0C) {
                // Host mode and its end are the file transaction's own.
                if (request.order == 0x01 && !request.payload.empty() &&
                    request.payload[0] == 0x03 && request.payload.size() > 1 &&
                    request.payload[1] == 0x00)
                    continue;
                return true;
            }
        return false;
    }

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    cobaltine::testing::TemporaryFolder folder;
    std::shared_ptr<OriginalFiles> store = std::make_shared<OriginalFiles>(folder.store());
    // What device objects are given in place of `store` (a view of it), where set.
    std::shared_ptr<OriginalStore> through;
    std::shared_ptr<BragiEmulator> device;
    std::unique_ptr<CorsairPeripheral> peripheral;
    int length = 64;
    bool isReceiver = false;
    int profileReads = 0;
    std::optional<int> pressAt;
};

}  // namespace cobaltine::corsair

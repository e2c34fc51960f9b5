#pragma once
// An emulated Razer device with an originals folder of its own, and a channel on both that can be
// made anew, as after a restart of the program.
#include <filesystem>
#include <memory>
#include <string>

#include "peripherals/files/OriginalFiles.h"
#include "tests/peripherals/TemporaryFolder.h"
#include "tests/razer_device/ChannelFixtures.h"

namespace cobaltine::razer::testing {

struct EmulatedUnit {
    explicit EmulatedUnit(RazerEmulator::Model model)
        : device(std::make_shared<RazerEmulator>(std::move(model))),
          files(std::make_shared<OriginalFiles>(folder.store())) {
        connect();
    }

    // A new channel on the same device and originals folder.
    Channel& connect() {
        channel = std::make_unique<Channel>(device, device->model().productID, device->model().name,
                                            files, log.pause());
        return *channel;
    }

    [[nodiscard]] int requestsOf(std::uint8_t commandClass, std::uint8_t commandID) const {
        int count = 0;
        for (const Report& r : device->requests())
            count += r.commandClass == commandClass && r.commandID == commandID;
        return count;
    }

    // The file of a region kept under the unit's prefix.
    [[nodiscard]] std::filesystem::path file(const std::string& prefix,
                                             const std::string& region) const {
        return folder.store() / (prefix + region);
    }

    cobaltine::testing::TemporaryFolder folder;
    PauseLog log;
    std::shared_ptr<RazerEmulator> device;
    std::shared_ptr<OriginalFiles> files;
    std::unique_ptr<Channel> channel;
};

}  // namespace cobaltine::razer::testing

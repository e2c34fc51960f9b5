#pragma once
// A NIGHTSWORD v2 (five profile slots) on its cable with factory profiles, for the tests of
// profile management and of the restore of originals: the factory files of profile i are at
// 0x0100 + 0x10 × i and its parts after it (properties +1, lights +2, effect +3, keys +4,
// assignments +5, action +6). Also prepares devices through the device object's own edits and
// lists which files a write touched, in order.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CorsairDeviceFixture.h"
#include "CorsairFileDeeds.h"
#include "emulators/corsair/CorsairFactoryFiles.h"
#include "emulators/corsair/CorsairPresets.h"

namespace cobaltine::corsair {

class CorsairProfileFixture : public CorsairDeviceFixture {
  protected:
    static constexpr int nightswordProduct = 0x2B1C;
    static constexpr std::uint16_t activeProfileProperty = 0x006E;
    static constexpr std::uint16_t modeProperty = 0x0003;

    // The file of factory profile `index` (0-based) at `part` after its profile file.
    static constexpr std::uint16_t factoryFile(int index, std::uint16_t part = 0) {
        return static_cast<std::uint16_t>(CorsairFactoryFiles::firstProfileFile +
                                          index * CorsairFactoryFiles::filesPerProfile + part);
    }

    // `profiles` factory profiles, the one at 0-based `active` in use.
    static Config nightsword(int profiles = CorsairPresets::factoryProfiles, int active = 0) {
        auto config = CorsairPresets::model(nightswordProduct, true);
        config.files =
            CorsairFactoryFiles::files(nightswordProduct, profiles, CorsairPresets::factorySerial);
        config.peripheral[activeProfileProperty] = static_cast<std::uint32_t>(active);
        return config;
    }

    // The device `config` describes once `steps` ran on it (with originals of its own, which
    // are then dropped): its files and active profile.
    Config afterwards(Config config, const std::function<void(CorsairPeripheral&)>& steps,
                      const std::string& name) {
        store = std::make_shared<OriginalFiles>(folder.root() / ("preparing " + name));
        steps(open(config));
        config.files = device->files();
        config.peripheral[activeProfileProperty] =
            device->property(0, activeProfileProperty).value_or(0);
        store = std::make_shared<OriginalFiles>(folder.root() / name);
        return config;
    }

    // The unit's originals, as the device object files them.
    UnitOriginals originalsOf(CorsairPeripheral& peripheral) {
        auto copies = peripheral.copies();
        EXPECT_TRUE(copies && *copies);
        if (!copies || !*copies) return unit(nightswordProduct);
        return (**copies).originals;
    }

    // The files the device was asked to write or delete since its requests were cleared, in
    // order (a file written in several reports counts once).
    [[nodiscard]] std::vector<std::uint16_t> writtenFiles() const {
        std::vector<std::uint16_t> written;
        for (const auto& [deed, id] : corsair::fileDeeds(*device))
            if (deed != FileDeed::create) written.push_back(id);
        return written;
    }
};

}  // namespace cobaltine::corsair

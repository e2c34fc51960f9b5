#pragma once
// A Logitech mouse over the HID++ emulator with an originals folder of its own (real files), on a
// fake clock; the mouse object can be made anew on the same device and folder, as after a restart
// of the program.
#include <gtest/gtest.h>

#include <memory>

#include "emulators/logitech/LogitechEmulator.h"
#include "logitech_device/LogitechMouse.h"
#include "peripherals/files/OriginalFiles.h"
#include "support/FakeClock.h"
#include "tests/peripherals/TemporaryFolder.h"

namespace cobaltine::logitech {

// A profile sector with button `button` bound to `binding`, sealed again.
inline Bytes withBinding(Bytes sector, std::size_t button, const Bytes& binding) {
    std::copy(binding.begin(), binding.end(),
              sector.begin() + static_cast<std::ptrdiff_t>(48 + 4 * button));
    LogitechEmulator::seal(sector);
    return sector;
}

// The binding of a profile cycle, as the mouse's profile button holds it.
inline const Bytes profileCycleBinding{0x90, 0x0A, 0x00, 0x00};

struct EmulatedMouse {
    explicit EmulatedMouse(
        std::shared_ptr<LogitechEmulator> emulator = LogitechEmulator::receiver(),
        std::uint8_t at = 1)
        : device(std::move(emulator)),
          index(at),
          files(std::make_shared<OriginalFiles>(folder.store())) {
        device->setElapse([clock = clock](Seconds span) { clock->advance(span); });
        connect();
    }

    // A new mouse object on the same device and originals folder.
    LogitechMouse& connect() {
        mouse = std::make_shared<LogitechMouse>(device, files, clock);
        return *mouse;
    }

    [[nodiscard]] LogitechEmulator::Model model() const { return *device->model(index); }
    [[nodiscard]] Bytes memory(std::uint16_t address) const { return model().memory.at(address); }
    void setMemory(std::uint16_t address, Bytes bytes) {
        auto changed = model();
        changed.memory[address] = std::move(bytes);
        device->setModel(index, std::move(changed));
    }

    // The requests of one onboard-profiles function sent since the last clear.
    [[nodiscard]] std::vector<LogitechEmulator::Request> onboard(std::uint8_t function) const {
        const auto& features = model().features;
        const auto at =
            std::find(features.begin(), features.end(), LogitechEmulator::onboardProfilesID) -
            features.begin();
        std::vector<LogitechEmulator::Request> found;
        for (const auto& request : device->requests())
            if (request.device == index && request.feature == at && request.function == function)
                found.push_back(request);
        return found;
    }

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    cobaltine::testing::TemporaryFolder folder;
    std::shared_ptr<LogitechEmulator> device;
    std::uint8_t index;
    std::shared_ptr<OriginalFiles> files;
    std::shared_ptr<LogitechMouse> mouse;
};

// The value of a result that must hold one.
template <class T>
T valueOf(Result<T> result) {
    EXPECT_TRUE(result.has_value()) << toText(result.error());
    if (!result) throw std::runtime_error("no value");
    return std::move(*result);
}

}  // namespace cobaltine::logitech

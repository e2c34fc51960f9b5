#include "emulators/turtle_beach/BurstAirEventDevice.h"

namespace cobaltine::turtlebeach {

std::shared_ptr<BurstAirEventDevice> BurstAirEventDevice::make(
    std::shared_ptr<BurstAirEmulator> emulator, HidNodeProperties properties) {
    std::shared_ptr<BurstAirEventDevice> device(
        new BurstAirEventDevice(emulator, std::move(properties)));
    // Held weakly: the device holds the emulator, not the other way round.
    emulator->setEventSink([weak = std::weak_ptr(device)](Bytes event) {
        if (auto alive = weak.lock()) alive->sendInput(std::move(event));
    });
    return device;
}

}  // namespace cobaltine::turtlebeach

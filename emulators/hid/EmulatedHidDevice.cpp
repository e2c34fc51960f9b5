#include "emulators/hid/EmulatedHidDevice.h"

#include <cerrno>
#include <utility>

#include "device_hid/HIDError.h"

namespace cobaltine {

// A device that does not know a request stalls it.
AnyResult<Bytes> EmulatedHidDevice::getFeature(std::uint8_t, std::size_t) {
    return HIDError::io(EPIPE).unexpected();
}

AnyStatus EmulatedHidDevice::setFeature(std::uint8_t, ByteView) {
    return HIDError::io(EPIPE).unexpected();
}

AnyResult<Bytes> EmulatedHidDevice::getInput(std::uint8_t, std::size_t) {
    return HIDError::io(EPIPE).unexpected();
}

AnyStatus EmulatedHidDevice::output(std::uint8_t, ByteView) {
    return HIDError::io(EPIPE).unexpected();
}

void EmulatedHidDevice::sendInput(Bytes report) {
    std::function<void(Bytes)> sink;
    {
        std::lock_guard guard(lock_);
        sink = sink_;
    }
    if (sink) sink(std::move(report));
}

void EmulatedHidDevice::connect(std::function<void(Bytes)> sink) {
    std::lock_guard guard(lock_);
    sink_ = std::move(sink);
}

}  // namespace cobaltine

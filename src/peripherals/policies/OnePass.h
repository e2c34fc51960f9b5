#pragma once
// inOnePass: runs a whole read of a device between one beginPass and one endPass when the device
// snapshots its memory per pass, so it reads its memory once. endPass also runs when the body
// fails; the body's result or error comes back unchanged.
#include <utility>

#include "peripherals/device/Peripheral.h"
#include "peripherals/device/SnapshotDevice.h"

namespace cobaltine {

template <class Body>
auto inOnePass(Peripheral& device, Body&& body) -> decltype(body()) {
    SnapshotDevice* snapshot = capability<SnapshotDevice>(device);
    if (snapshot) snapshot->beginPass();
    auto result = std::forward<Body>(body)();
    if (snapshot) snapshot->endPass();
    return result;
}

}  // namespace cobaltine

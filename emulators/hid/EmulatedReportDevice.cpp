#include "emulators/hid/EmulatedReportDevice.h"

namespace cobaltine {

AnyStatus EmulatedReportDevice::output(std::uint8_t, ByteView report) {
    if (auto written = emulator_->write(report); !written)
        return std::unexpected(AnyError(written.error()));
    // What the emulator answers is at hand at once: a wait of nothing takes it.
    while (auto input = emulator_->receive(Seconds{0}))
        sendInput(std::move(*input));
    return {};
}

}  // namespace cobaltine

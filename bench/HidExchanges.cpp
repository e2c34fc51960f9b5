// 90-byte exchanges (one feature report set, one got back) through the simulated HID backend
// and USBTransport, as a Razer channel makes them. Prints exchanges per second, the median and
// 99th percentile in microseconds and the requests per exchange: the hardware's floor is one
// control transfer each way, so anything above 2 is overhead of ours. The same figures for real
// hidraw over uhid come from the kernel bench (tests/kernel), printed in its log.
// Usage: bench_hid_exchanges [exchanges, default 20000]
#include <cstdio>
#include <cstdlib>

#include "bench/ExchangeFigures.h"
#include "device_hid/USBTransport.h"
#include "emulators/hid/EchoHidDevice.h"
#include "emulators/hid/SimulatedHidBackend.h"

using namespace cobaltine;

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 20000;
    // A vendor collection holding feature report 0 of 90 bytes, on USB interface 0.
    const Bytes descriptor{0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75,
                           0x08, 0x95, 0x5A, 0x09, 0x01, 0xB1, 0x02, 0xC0};
    SimulatedHidBackend backend;
    const HidNode node = backend.plug(std::make_shared<EchoHidDevice>(
        HidNodeProperties{.vendorID = 0x1532,
                          .productID = 0x0084,
                          .transport = "USB",
                          .reportDescriptor = descriptor,
                          .usb = UsbAncestry{.interfaceNumber = 0}}));
    auto transport = USBTransport::make(backend, node, 90);
    if (!transport) {
        std::fprintf(stderr, "cannot open the simulated device\n");
        return 1;
    }
    Bytes request(90);
    for (std::size_t i = 0; i < request.size(); ++i)
        request[i] = static_cast<std::uint8_t>(i);
    bench::measure(
        "simulated backend, USBTransport 90-byte send and receive", count,
        [&] {
            if (!(*transport)->send(request)) return false;
            const auto reply = (*transport)->receive();
            return reply && *reply == request;
        },
        [&] { return backend.requests(); })
        .print();
    return 0;
}

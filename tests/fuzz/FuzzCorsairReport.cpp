// Runs the Corsair device object's diagnostic report against a device built from the input. The
// first byte chooses the road (bit 0), the report length (bit 1: 512, else 64) and a receiver in
// place of a device on its cable (bit 2).
// - Bit 0 clear: a transport answers with the rest of the input (ScriptedBragi); bit 3 hints a
//   known model on its cable.
// - Bit 0 set: a Bragi emulator in the classic framing (bit 3, else sessions), its mouse asleep
//   behind the receiver (bit 4) or another host holding it (bit 5); the second byte is the active
//   profile, then come files, each a 2-byte id, a 2-byte length and its bytes.
// The report must not abort, read out of bounds or hang, must begin with the framing line, and
// every line must be printable: device bytes reach it only as hexadecimal, the assignments file
// by four bytes at most.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "corsair_device/CorsairPeripheral.h"
#include "emulators/corsair/BragiEmulator.h"
#include "tests/fuzz/MemoryOriginals.h"
#include "tests/fuzz/ScriptedBragi.h"
#include "tests/fuzz/StepClock.h"

using namespace cobaltine;
using namespace cobaltine::corsair;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// Printable ASCII, with the one mark a cut file ends in.
bool isPrintable(std::string_view line) {
    static constexpr std::string_view cut = "\u2026";
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line.substr(i).starts_with(cut)) {
            i += cut.size() - 1;
            continue;
        }
        const auto c = static_cast<unsigned char>(line[i]);
        if (c < 0x20 || c > 0x7E) return false;
    }
    return true;
}

void checkReport(const std::vector<std::string>& lines) {
    check(!lines.empty() && lines.front().starts_with("bragi framing "));
    for (const std::string& line : lines) {
        check(isPrintable(line));
        // "bragi assignments <id> (<count>) -> aa bb cc dd" at most.
        if (line.starts_with("bragi assignments ") && line.find(" (") != std::string::npos) {
            const auto arrow = line.find(" -> ");
            check(arrow != std::string::npos && line.size() - (arrow + 4) <= 11);
        }
    }
}

std::shared_ptr<BragiEmulator> emulated(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t flags = data[0];
    BragiEmulator::Config config;
    config.length = (flags & 2) ? 512 : 64;
    config.isWired = (flags & 4) == 0;
    config.framing =
        (flags & 8) ? BragiEmulator::Framing::classic : BragiEmulator::Framing::sessions;
    config.behind =
        (flags & 16) ? BragiEmulator::Peripheral::asleep : BragiEmulator::Peripheral::paired;
    if (size > 1) config.peripheral[0x006E] = data[1];
    std::size_t at = 2;
    while (at + 4 <= size) {
        const auto id = static_cast<std::uint16_t>(data[at] | data[at + 1] << 8);
        const std::size_t length = std::min<std::size_t>(
            static_cast<std::size_t>(data[at + 2] | data[at + 3] << 8), size - at - 4);
        config.files[id] = Bytes(data + at + 4, data + at + 4 + length);
        at += 4 + length;
    }
    auto device = std::make_shared<BragiEmulator>(std::move(config));
    if (flags & 32) device->setFaults({.otherHost = true});
    return device;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t flags = data[0];
    const int length = (flags & 2) ? 512 : 64;
    const bool isReceiver = (flags & 4) != 0;
    auto clock = std::make_shared<StepClock>();
    std::shared_ptr<ReportTransport> transport;
    bool isModel = true;
    if (flags & 1) {
        auto device = emulated(data, size);
        device->setElapse([clock](Seconds span) { clock->advance(span); });
        transport = device;
    } else {
        transport = std::make_shared<ScriptedBragi>(ByteView(data + 1, size - 1),
                                                    static_cast<std::size_t>(length), clock);
        isModel = (flags & 8) != 0;
    }
    CorsairPeripheral peripheral(
        transport, length, "CORSAIR Fuzz", isReceiver, isModel, std::make_shared<MemoryOriginals>(),
        "FUZZ1", [clock](Seconds span) { clock->advance(span); }, clock);
    checkReport(peripheral.report());
    return 0;
}

// Reads arbitrary bytes as a Kone II "CBK2" assignment archive into every set. Nothing may read
// out of bounds or abort; an accepted archive has the magic, version 1 and whole entries, gives
// one entry per 5 bytes with slots 0 to 11, and the mouse hears nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "turtle_beach_device/Kone2Mouse.h"
#include "turtle_beach_device/protocol/Kone2.h"

using namespace cobaltine;
using namespace cobaltine::turtlebeach;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// A mouse that must never be asked anything while an archive is read.
class SilentKone2 final : public FeatureTransport {
  public:
    AnyResult<Bytes> feature(std::uint8_t, int) override { std::abort(); }
    AnyStatus setFeature(ByteView) override { std::abort(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Kone2Mouse mouse(
        std::make_shared<FeatureExchange>(std::make_shared<SilentKone2>(), Kone2::format()),
        0x5008, "ROCCAT Kone II", "fuzz", nullptr, [](Seconds) {});
    const Bytes archive(data, data + size);
    for (const int set : {1, 5, 17, 21}) {
        const auto entries = mouse.inputEntries(archive, set);
        if (!entries) continue;
        check(size >= 5 && (size - 5) % 5 == 0 && archive[4] == 1);
        check(entries->size() == (size - 5) / 5);
        for (const InputEntry& entry : *entries)
            check(entry.slot >= 0 && entry.slot < 12);
    }
    return 0;
}

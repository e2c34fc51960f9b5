// libFuzzer target: a Logitech mouse's button file decoded from arbitrary bytes. No input may
// crash or read past its end; every entry decoded names a slot below the mouse's button count,
// and a file that decodes gives exactly one entry per 5-byte record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "emulators/logitech/LogitechEmulator.h"
#include "logitech_device/LogitechMouse.h"
#include "tests/fuzz/StepClock.h"

namespace {

using namespace cobaltine;
using namespace cobaltine::logitech;

// Nothing is written by a decode, so nothing is kept.
class NoOriginals final : public OriginalStore {
  public:
    bool keep(ByteView, std::string_view) override { return true; }
    std::optional<Bytes> original(std::string_view) const override { return std::nullopt; }
    std::optional<Bytes> journal(std::string_view) const override { return std::nullopt; }
    bool setJournal(std::optional<ByteView>, std::string_view) override { return true; }
};

// A mouse whose onboard information has been read, so its button count is known.
LogitechMouse& buttonFileMouse() {
    static const auto device = LogitechEmulator::receiver();
    static const auto clock = std::make_shared<StepClock>();
    static const auto mouse = [] {
        device->setElapse([](Seconds span) { clock->advance(span); });
        auto made = std::make_shared<LogitechMouse>(device, std::make_shared<NoOriginals>(), clock);
        if (!made->activeSector() || made->buttonCount() < 1) std::abort();
        return made;
    }();
    return *mouse;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    LogitechMouse& mouse = buttonFileMouse();
    const Bytes archive(data, data + size);
    const auto entries = mouse.inputEntries(archive, 1);
    if (!entries) return 0;
    if (size < 4 || entries->size() != (size - 4) / 5) std::abort();
    for (const InputEntry& entry : *entries)
        if (entry.slot < 0 || entry.slot >= mouse.buttonCount()) std::abort();
    return 0;
}

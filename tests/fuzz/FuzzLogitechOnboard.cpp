// Feeds the Logitech onboard-memory code with bytes from the input. The first two bytes give the
// length of a sector for the pure parsers (profile, directory, factory buttons, chunks and every
// binding in it); the next two the length of a journal file (both little-endian, each following
// the one before); the rest is the device's side of a
// transport (tests/fuzz/ScriptedReports.h) for the mouse's sector reads and profile operations.
// The journal is handed, as a pending journal, to a mouse on the HID++ emulator, whose recovery
// may write only usable sectors and, when it ends well, leaves the running profile in effect as
// its memory holds it. Nothing may read out of bounds, abort or hang.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "emulators/logitech/LogitechEmulator.h"
#include "logitech_device/LogitechMouse.h"
#include "logitech_device/protocol/OnboardButton.h"
#include "logitech_device/protocol/OnboardProfile.h"
#include "tests/fuzz/ScriptedReports.h"
#include "tests/fuzz/StepClock.h"

using namespace cobaltine;
using namespace cobaltine::logitech;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// Originals kept in memory, with a journal given from the start.
class JournalOriginals final : public OriginalStore {
  public:
    explicit JournalOriginals(std::optional<Bytes> journal) : journal_(std::move(journal)) {}

    bool keep(ByteView bytes, std::string_view name) override {
        items_.try_emplace(std::string(name), Bytes(bytes.begin(), bytes.end()));
        return true;
    }
    std::optional<Bytes> original(std::string_view name) const override {
        const auto found = items_.find(std::string(name));
        if (found == items_.end()) return std::nullopt;
        return found->second;
    }
    std::optional<Bytes> journal(std::string_view name) const override {
        if (!name.ends_with("journal")) return std::nullopt;
        return journal_;
    }
    bool setJournal(std::optional<ByteView> bytes, std::string_view name) override {
        if (!name.ends_with("journal")) return true;
        journal_ = bytes ? std::optional(Bytes(bytes->begin(), bytes->end())) : std::nullopt;
        return true;
    }

  private:
    std::map<std::string, Bytes> items_;
    std::optional<Bytes> journal_;
};

void parseSector(ByteView sector) {
    if (const auto profile = OnboardProfile::make(sector)) {
        check(OnboardProfile::isSealed(profile->bytes()));
        check(!profile->stages().empty() && profile->stages().size() <= 5);
        for (const auto& stage : profile->stages())
            check(stage.x > 0);
        check(profile->with(profile->stages()) == profile);
        check(profile->reserved() == 0x00 || profile->reserved() == 0xFF);
    }
    const int profiles = sector.empty() ? 0 : sector[0] % 20;
    if (const auto directory = OnboardProfile::Directory::make(sector, profiles)) {
        for (const int n : directory->enabled())
            check(n >= 1 && n <= profiles);
        check(OnboardProfile::Directory::make(directory->sector(), profiles) == directory);
    }
    for (const Bytes& chunk : OnboardProfile::chunks(sector))
        check(chunk.size() == 16);
    const int count = sector.size() > 1 ? sector[1] % 18 : 0;
    const auto factory = OnboardProfile::factoryButtons(sector, count);
    check(OnboardButton::names(factory, std::min(count, 16)).size() ==
          static_cast<std::size_t>(std::min(count, 16)));
    for (std::size_t at = 0; at + 4 <= sector.size(); at += 4) {
        const InputAction action = OnboardButton::action(sector.subspan(at, 4));
        if (const auto binding = OnboardButton::bytes(action, {}, 0xFF))
            check(OnboardButton::action(*binding) == action);
    }
}

void driveMouse(ByteView script) {
    auto clock = std::make_shared<StepClock>();
    auto transport = std::make_shared<ScriptedReports>(script, clock);
    LogitechMouse mouse(transport, std::make_shared<JournalOriginals>(std::nullopt), clock);
    if (const auto bytes = mouse.sector(LogitechMouse::directory); bytes && *bytes)
        check((*bytes)->size() == 255);
    if (const auto active = mouse.activeSector(); active && *active)
        check((**active)[0] == 0 && (**active)[1] >= 1 && (**active)[1] <= *mouse.userProfiles());
    if (const auto profile = mouse.onboardProfile(); profile && *profile)
        check(OnboardProfile::isSealed((*profile)->contents.bytes()));
    if (const auto state = mouse.profileState(); state && *state)
        check(std::ranges::find((*state)->stored, (*state)->active) != (*state)->stored.end());
    (void)mouse.canRestore();
    (void)mouse.createProfile(2);
    (void)mouse.report();
}

void recoverOnEmulator(ByteView journal) {
    auto clock = std::make_shared<StepClock>();
    const auto device = LogitechEmulator::receiver();
    device->setElapse([clock](Seconds span) { clock->advance(span); });
    const auto before = device->model(1)->memory;
    LogitechMouse mouse(
        device, std::make_shared<JournalOriginals>(Bytes(journal.begin(), journal.end())), clock);
    const bool recovered = mouse.recoverJournal().has_value();
    const auto after = *device->model(1);
    // A recovery that ends well leaves the mouse running its profile as memory holds it.
    if (recovered && after.activeProfile[0] == 0x00)
        check(after.inEffect ==
              after.memory.at(static_cast<std::uint16_t>(after.activeProfile[1])));
    for (const auto& [address, bytes] : after.memory) {
        if (bytes == before.at(address)) continue;
        const Bytes place{static_cast<std::uint8_t>(address >> 8),
                          static_cast<std::uint8_t>(address & 0xFF)};
        check(mouse.isUsable(place, bytes));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView input(data, size);
    if (input.size() < 4) return 0;
    std::size_t at = 4;
    const std::size_t sectorLength =
        std::min<std::size_t>(input[0] | (input[1] << 8), input.size() - at);
    parseSector(input.subspan(at, sectorLength));
    at += sectorLength;
    const std::size_t journalLength =
        std::min<std::size_t>(input[2] | (input[3] << 8), input.size() - at);
    recoverOnEmulator(input.subspan(at, journalLength));
    at += journalLength;
    driveMouse(input.subspan(at));
    return 0;
}

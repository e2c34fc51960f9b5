// The Kone II's kept originals put back, the settings it keeps, their rewrite for a probe, and its
// diagnostic report.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "peripherals/EnumNames.h"
#include "peripherals/policies/RestoreOffer.h"
#include "turtle_beach_device/Kone2Mouse.h"
#include "turtle_beach_device/protocol/Kone2Light.h"

namespace cobaltine::turtlebeach {

namespace {

namespace kone2Restore {

// The format applies to each byte by itself: two lowercase digits with a leading zero, joined by
// spaces, so the bytes 0x05 and 0xA0 give "05 a0". No bytes give an empty text.
std::string hex(ByteView bytes) {
    return fmt::format("{:02x}", fmt::join(bytes, " "));
}

// Any other value counts as out of range, which makes `rewrite` refuse to send the block that
// holds it.
bool isFlag(std::uint8_t value) {
    return value == 0 || value == 1;
}

}  // namespace kone2Restore

}  // namespace

// Builds the steps without writing anything. A region with no kept original gives no step, while a
// failed read drops the steps gathered so far, so a caller gets the full list or an error. The
// current bytes come through the pass cache, so within a pass the comparison may use blocks read
// earlier.
Result<std::vector<Step>> Kone2Mouse::changed(int profile) {
    const PersistentStore memory = store();
    std::vector<Step> steps;
    // Originals come from disk: one that is not a sound block of its region is ignored.
    if (const auto original = memory.original("g"); original && Kone2::Global::isSound(*original)) {
        const auto current = global();
        if (!current) return fail(current.error());
        if (*current != *original) steps.push_back(globalStep(*original));
    }
    for (const Kone2::Block block : Kone2::blocks) {
        const auto original = memory.original(regionName(block, profile));
        // Soundness is tested for this very block and profile, not for the bytes alone.
        if (!original || !Kone2::isSound(*original, block, profile)) continue;
        const auto current = contents(block, profile);
        if (!current) return fail(current.error());
        // Equal blocks add no step, so an empty list means there is nothing to put back.
        // `canRestore` and `restoreOriginal` both rely on that.
        if (*current != *original) steps.push_back(step(block, profile, *original));
    }
    return steps;
}

Result<bool> Kone2Mouse::canRestore() {
    // A failure or a plain false is handed on as it is, before the blocks are compared.
    if (const auto allowed = allowsRestore(*this); !allowed || !*allowed) return allowed;
    const auto profile = active();
    if (!profile) return fail(profile.error());
    const auto steps = changed(*profile);
    if (!steps) return fail(steps.error());
    return !steps->empty();
}

Status Kone2Mouse::restoreOriginal() {
    const auto profile = active();
    if (!profile) return fail(profile.error());
    const auto steps = changed(*profile);
    if (!steps) return fail(steps.error());
    // With nothing to put back the restore succeeds without opening a transaction.
    if (steps->empty()) return ok();
    // Buttons that would leave the primary button without a left click are never written.
    const std::string buttons = regionName(Kone2::Block::buttons, *profile);
    // The whole list is checked before the transaction starts, so refused buttons hold back the
    // global and settings blocks too. With profile index 2 only the step for "b2" is tested;
    // buttons that already match their original have no step and are not tested.
    for (const Step& back : *steps)
        if (back.region == buttons && !primaryIsLeftClick(back.wanted))
            return fail(PeripheralError::notSupported);
    const Status restored = store().transaction(*steps);
    // Emptied on failure as well, because a transaction cut short may already have changed a block
    // that the cache still holds in its old form.
    emptyPass();
    return restored;
}

// Each key listed here has its own branch in `rewrite`; a key added only here would end in that
// method's final `notSupported`.
Result<std::set<Stored>> Kone2Mouse::persistent() {
    return std::set<Stored>{
        Stored::pointer(PointerSetting::dpi),
        Stored::pointer(PointerSetting::stageValues),
        Stored::pointer(PointerSetting::activeStage),
        Stored::pointer(PointerSetting::liftOff),
        Stored::power(PowerSetting::idle),
        Stored::sensor(SensorSetting::angleSnapping),
        Stored::switches(SwitchSetting::debounce),
        Stored::rate,
        Stored::brightness,
        Stored::effect,
        Stored::inputs,
    };
}

Status Kone2Mouse::rewrite(const Stored& key) {
    using kone2Restore::isFlag;
    // Null for an unknown product. The idle and debounce tests then refuse, since they have no
    // range to compare with; the other keys do not need the model.
    const Model* known = model();
    // The active profile's settings block again, when its bytes pass the key's test.
    auto settingsAgain = [this](const std::function<bool(const Bytes&)>& keeps) -> Status {
        const auto profile = active();
        if (!profile) return fail(profile.error());
        const auto block = activeSettings();
        if (!block) return fail(block.error());
        // The test comes before the write, so a refused block is not sent.
        if (!keeps(*block)) return refusedUnsent(PeripheralError::notSupported);
        return write(step(Kone2::Block::settings, *profile, *block).based(*block));
    };
    // The global block again, when its bytes pass the key's test.
    auto globalAgain = [this](const std::function<bool(const Bytes&)>& keeps) -> Status {
        const auto block = global();
        if (!block) return fail(block.error());
        if (!keeps(*block)) return refusedUnsent(PeripheralError::notSupported);
        return write(globalStep(*block).based(*block));
    };

    // The three keys share one block and one test. The active stage is a zero-based index, so a
    // byte equal to the number of stages is already out of range.
    if (key == Stored::pointer(PointerSetting::dpi) ||
        key == Stored::pointer(PointerSetting::stageValues) ||
        key == Stored::pointer(PointerSetting::activeStage))
        return settingsAgain([](const Bytes& block) {
            return block[Kone2::Settings::stageByte] < Kone2::Settings::stages;
        });
    // Lift-off, angle snapping and debounce lie in the global block, so their rewrite does not
    // depend on the active profile.
    if (key == Stored::pointer(PointerSetting::liftOff))
        return globalAgain(
            [](const Bytes& block) { return isFlag(block[Kone2::Global::liftOffByte]); });
    if (key == Stored::power(PowerSetting::idle))
        return settingsAgain([known](const Bytes& block) {
            return known && known->idle.value.contains(block[Kone2::Settings::idleByte]);
        });
    if (key == Stored::sensor(SensorSetting::angleSnapping))
        return globalAgain(
            [](const Bytes& block) { return isFlag(block[Kone2::Global::angleSnappingByte]); });
    if (key == Stored::switches(SwitchSetting::debounce))
        return globalAgain([known](const Bytes& block) {
            return known && known->debounce.value.contains(block[Kone2::Global::debounceByte]);
        });
    // The byte is an index into the table of rates, not a value in hertz; an index equal to the
    // table's size is refused.
    if (key == Stored::rate)
        return settingsAgain([](const Bytes& block) {
            return block[Kone2::Settings::rateByte] < Kone2::Settings::rates.size();
        });
    // Every brightness byte passes, so only the checks in `activeSettings` can stop this rewrite.
    if (key == Stored::brightness) return settingsAgain([](const Bytes&) { return true; });
    if (key == Stored::effect)
        return settingsAgain(
            [](const Bytes& block) { return Kone2::Light::effect(block).has_value(); });
    // The settings block serves only as a gate here: it must be sound, but the buttons block is
    // what gets written. An unsound one gives `notSupported`, unlike the `invalidResponse` of
    // `activeSettings`.
    if (key == Stored::inputs) {
        const auto profile = active();
        if (!profile) return fail(profile.error());
        const auto settings = contents(Kone2::Block::settings, *profile);
        if (!settings) return fail(settings.error());
        if (!Kone2::isSound(*settings, Kone2::Block::settings, *profile))
            return refusedUnsent(PeripheralError::notSupported);
        const auto block = contents(Kone2::Block::buttons, *profile);
        if (!block) return fail(block.error());
        return write(step(Kone2::Block::buttons, *profile, *block).based(*block));
    }
    return refusedUnsent(PeripheralError::notSupported);
}

// Each line is added as soon as its read succeeds, which is why a later failure leaves the earlier
// ones in place.
Status Kone2Mouse::describe(std::vector<std::string>& lines) {
    using kone2Restore::hex;
    const auto info = link_->read(Kone2::Report::info);
    if (!info) return fail(info.error());
    const auto firmware = Kone2::firmware(*info);
    if (!firmware) return fail(PeripheralError::invalidResponse);
    lines.push_back(fmt::format("kone2 product {:x} firmware {}", productID_, *firmware));

    // The bytes shown come from this second read, not from the one the firmware was taken from.
    const auto again = link_->read(Kone2::Report::info);
    if (!again) return fail(again.error());
    lines.push_back("kone2 info " + hex(*again));

    const auto profileReport = link_->read(Kone2::Report::profile);
    if (!profileReport) return fail(profileReport.error());
    const auto profile = Kone2::active(*profileReport);
    if (!profile) return fail(PeripheralError::invalidResponse);
    // Printed as the mouse's own index: 0 stands for the profile that `profileState` numbers 1.
    lines.push_back(fmt::format("kone2 active {}", *profile));

    // The blocks come from the mouse itself, never from the pass cache.
    for (const Kone2::Block block : Kone2::blocks) {
        const auto bytes = link_->read(block, *profile);
        if (!bytes) return fail(bytes.error());
        lines.push_back(fmt::format("kone2 {} {}", Kone2::name(block), hex(*bytes)));
    }

    const auto globalReport = link_->read(Kone2::Report::global);
    if (!globalReport) return fail(globalReport.error());
    lines.push_back("kone2 global " + hex(*globalReport));
    return ok();
}

std::vector<std::string> Kone2Mouse::report() {
    std::vector<std::string> lines;
    // A failure becomes the last line instead of an error. If the first block cannot be read, the
    // text holds the firmware, info and active lines, then the "->" line with the reason.
    if (const Status described = describe(lines); !described)
        lines.push_back(fmt::format("kone2 -> {}", toText(described.error())));
    return lines;
}

}  // namespace cobaltine::turtlebeach

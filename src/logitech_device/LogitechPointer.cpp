// The pointer settings of a Logitech mouse: the sensor's DPI through the DPI features in host
// mode, and in onboard mode the DPI stages and lift-off held in the active profile sector, which
// is rewritten through the secured sector write and reloaded; there the DPI is the running
// stage's.
#include <algorithm>

#include "logitech_device/LogitechMouse.h"
#include "peripherals/device/UserMoves.h"

namespace cobaltine::logitech {

namespace {

constexpr int pointerReadAttempts = 2;
// A write is given one attempt where a read gets two; sendDPI judges the outcome by reading the
// settings back.
constexpr int pointerWriteAttempts = 1;
constexpr std::uint8_t extendedRead = 5;
constexpr std::uint8_t extendedWrite = 6;
constexpr std::uint8_t adjustableRead = 2;
constexpr std::uint8_t adjustableWrite = 3;
// The byte is used as a zero-based index into the stages and only after a check against their
// count.
constexpr std::size_t defaultStageByte = 2;  // the stage the profile starts with
// How often a pointer reading torn by a profile picked meanwhile is made again.
constexpr int rereadsOfPointer = 2;

// A stage's vertical DPI is shown only when the sensor keeps one that differs from x.
std::optional<int> verticalOf(int x, int y) {
    // An x of 800 with y 0 or 800 gives none, while 800 with 1600 gives 1600.
    if (y == 0 || y == x) return std::nullopt;
    return y;
}

// The high byte comes first: 0x06 followed by 0x40 gives 1600.
int bigEndian(const Bytes& bytes, std::size_t at) {
    return (bytes[at] << 8) | bytes[at + 1];
}

// Taking and returning the bytes by value lets calls nest, one appending x and the next y. A DPI
// of 1600 appends 0x06, 0x40.
Bytes withDPI(Bytes parameters, int dpi) {
    parameters.push_back(static_cast<std::uint8_t>((dpi >> 8) & 0xFF));
    parameters.push_back(static_cast<std::uint8_t>(dpi & 0xFF));
    return parameters;
}

}  // namespace

// The extended feature is preferred and the adjustable one is asked only when the first gives no
// reply; with neither, the result is empty rather than an error. Only the extended path fills in
// the extra byte, and pointerReading takes that as the sign that a vertical value may be shown.
Result<std::optional<LogitechMouse::SensorReading>> LogitechMouse::sensorDPI() {
    const auto extended =
        askIf(Feature::extendedDPI, extendedRead, {0x00}, pointerReadAttempts);
    if (!extended) return fail(extended.error());
    if (*extended) {
        const Bytes& reply = **extended;
        return std::optional(
            SensorReading{bigEndian(reply, 1), bigEndian(reply, 5), reply[9]});
    }
    const auto adjustable =
        askIf(Feature::adjustableDPI, adjustableRead, {0x00}, pointerReadAttempts);
    if (!adjustable) return fail(adjustable.error());
    if (!*adjustable) return std::optional<SensorReading>();
    return std::optional(SensorReading{bigEndian(**adjustable, 1), 0, std::nullopt});
}

// False means one thing only: the mouse is in onboard mode but no active profile could be had.
// Without the onboard feature, or out of onboard mode, the sensor can be set directly and the
// answer is true.
Result<bool> LogitechMouse::isFreeToEdit() {
    const auto at = index(Feature::onboardProfiles);
    if (!at) return fail(at.error());
    if (!*at) return true;
    const auto onboard = isOnboard();
    if (!onboard) return fail(onboard.error());
    if (!*onboard) return true;
    const auto active = onboardProfile();
    if (!active) return fail(active.error());
    return active->has_value();
}

Result<PointerSettings> LogitechMouse::pointerSettings() {
    // A reading torn by a profile picked meanwhile is made again; the move is the user's.
    for (int again = 0;; ++again) {
        // At most three readings are made, with again at 0, 1 and 2. The third is returned even
        // when torn, and a failed reading is returned at once without another try.
        bool isTorn = false;
        auto settings = pointerReading(isTorn);
        if (!settings || !isTorn || again == rereadsOfPointer) return settings;
        UserMoves::note();
    }
}

Result<PointerSettings> LogitechMouse::pointerReading(bool& isTorn) {
    const auto range = dpiRange();
    if (!range) return fail(range.error());
    PointerSettings settings(std::nullopt, std::nullopt, *range);
    const auto sensor = sensorDPI();
    if (!sensor) return fail(sensor.error());
    if (*sensor) {
        settings.dpi = (*sensor)->x;
        if ((*sensor)->extra) settings.vertical = verticalOf((*sensor)->x, (*sensor)->y);
    }
    const auto active = onboardProfile();
    if (!active) return fail(active.error());
    // In onboard mode this looks up the active profile a second time, after the sensor and the
    // first lookup, so a switch between the two lookups shows up in the comparison below.
    const auto free = isFreeToEdit();
    if (!free) return fail(free.error());
    // Read at once, both name the profile the first found, free to edit.
    isTorn = *active && (!*free || (profile_ && profile_->sector != (*active)->sector));
    if (!*active) {
        // In onboard mode without a profile the sensor's DPI is still shown, but nothing is
        // editable.
        if (settings.dpi && *free) settings.editable = {PointerSetting::dpi};
        return settings;
    }

    const OnboardProfile& profile = (*active)->contents;
    const auto& stages = profile.stages();
    const auto running = activeStage();
    if (!running) return fail(running.error());
    // The firmware may name no stage or one beyond the list; both count as no running stage.
    const bool runsAStage = *running && **running < stages.size();
    // The DPI shown and edited is the running stage's, the one the sensor works at; without one,
    // the stage the profile starts with.
    const std::size_t shown = runsAStage ? **running : profile.bytes()[defaultStageByte];
    // When the default stage is out of range too, the sensor's DPI stays as the shown value and is
    // not editable.
    if (shown < stages.size()) {
        // This test has to come before the next assignment, while settings.dpi still tells whether
        // the sensor gave a reading.
        if (settings.dpi && *free) settings.editable = {PointerSetting::dpi};
        settings.dpi = stages[shown].x;
        settings.vertical = verticalOf(stages[shown].x, stages[shown].y);
    }
    if (!runsAStage) return settings;

    std::vector<DPIStages::Stage> listed;
    for (std::size_t k = 0; k < stages.size(); ++k)
        listed.emplace_back(static_cast<std::uint8_t>(k + 1), stages[k].x,
                            verticalOf(stages[k].x, stages[k].y));
    // Stage ids count from 1 and the firmware's stages from 0, so running stage 0 becomes active
    // id 1. The sector's second byte travels along as the profile number, by which setDPIStages
    // recognises a list made for another profile.
    settings.stages = DPIStages(static_cast<std::uint8_t>(**running + 1), std::move(listed),
                                (*active)->sector[1]);
    const auto count = static_cast<int>(stages.size());
    // Equal bounds mean stages can be changed but not added or removed; setDPIStages refuses a
    // list of another length.
    settings.stageCount = ClosedRange{count, count};
    std::vector<std::uint8_t> slots;
    for (int id = 1; id <= count; ++id)
        slots.push_back(static_cast<std::uint8_t>(id));
    settings.stageSlots = std::move(slots);
    settings.editable.insert({PointerSetting::stageValues, PointerSetting::activeStage});
    // The profile stores lift-off as 1 to 3 and the level shown is 0 to 2, so a stored 2 is level
    // 1, medium. With another stored value, lift-off is neither shown nor editable.
    if (const std::uint8_t lift = stages[**running].liftOff; lift >= 1 && lift <= 3) {
        settings.liftOff = LiftOffState{
            lift - 1,
            {LiftOffState::Height::low, LiftOffState::Height::medium, LiftOffState::Height::high}};
        settings.editable.insert(PointerSetting::liftOff);
    }
    return settings;
}

Status LogitechMouse::setDPI(int dpi, std::optional<int> vertical) {
    profile_.reset();
    const auto settings = pointerSettings();
    if (!settings) return fail(settings.error());
    if (!settings->editable.contains(PointerSetting::dpi))
        return fail(PeripheralError::invalidValue);

    if (settings->stages) {
        // The running stage takes the DPI, and stays the running one.
        DPIStages next = *settings->stages;
        // Only the stage with the active id is replaced; the others, the active id and the profile
        // number go on unchanged to setDPIStages, which does its own range checks.
        const std::uint8_t id = next.activeID;
        const auto stage = std::ranges::find_if(
            next.stages, [id](const DPIStages::Stage& each) { return each.id == id; });
        if (stage == next.stages.end()) return fail(PeripheralError::invalidValue);
        *stage = DPIStages::Stage(id, dpi, vertical);
        return setDPIStages(next);
    }

    // Without a stage list the value goes straight to the sensor. sendDPI does not check the
    // range, so it is checked here, and an unknown range refuses every value.
    const auto& range = settings->range;
    if (!range || !range->contains(dpi) || (vertical && !range->contains(*vertical)))
        return fail(PeripheralError::invalidValue);
    return sendDPI(dpi, vertical);
}

// With resending set, the values must equal what the sensor holds now; otherwise the call ends as
// stale before any write, so a probe cannot undo a change made since its reading.
Status LogitechMouse::sendDPI(int dpi, std::optional<int> vertical, bool resending) {
    const auto extended = index(Feature::extendedDPI);
    if (!extended) return fail(extended.error());
    const auto adjustable = index(Feature::adjustableDPI);
    if (!adjustable) return fail(adjustable.error());
    if (*extended) {
        const auto reading = ask(Feature::extendedDPI, extendedRead, {0x00}, pointerReadAttempts);
        if (!reading) return fail(reading.error());
        // A sensor that keeps no vertical value is written y = 0.
        const int y = bigEndian(*reading, 5) != 0 ? vertical.value_or(dpi) : 0;
        if (resending && (bigEndian(*reading, 1) != dpi || bigEndian(*reading, 5) != y))
            return refusedUnsent(PeripheralError::stale);
        // For x 1600 and y 800 the bytes are 00 06 40 03 20, followed by byte 9 of the reading,
        // sent back as it was so that setting the DPI does not alter it.
        Bytes parameters = withDPI(withDPI({0x00}, dpi), y);
        parameters.push_back((*reading)[9]);
        const auto written =
            ask(Feature::extendedDPI, extendedWrite, std::move(parameters), pointerWriteAttempts);
        if (!written) return fail(written.error());
    } else if (*adjustable) {
        if (resending) {
            const auto reading =
                ask(Feature::adjustableDPI, adjustableRead, {0x00}, pointerReadAttempts);
            if (!reading) return fail(reading.error());
            if (bigEndian(*reading, 1) != dpi) return refusedUnsent(PeripheralError::stale);
        }
        const auto written =
            ask(Feature::adjustableDPI, adjustableWrite, withDPI({0x00}, dpi), pointerWriteAttempts);
        if (!written) return fail(written.error());
    } else {
        return fail(PeripheralError::notSupported);
    }
    const auto after = pointerSettings();
    if (!after) return fail(after.error());
    // verticalOf shows no vertical value when it equals x, so a request for 800 by 800 must be
    // expected back as 800 with none.
    const std::optional<int> expected = vertical == dpi ? std::nullopt : vertical;
    if (after->dpi != dpi || after->vertical != expected)
        return fail(PeripheralError::unverified);
    return ok();
}

// All checks on the list come before the first write, so a refused list leaves the mouse
// untouched. Then the sector is written if anything differs, reloaded, and the active stage
// selected.
Status LogitechMouse::setDPIStages(const DPIStages& stages) {
    profile_.reset();
    const auto settings = pointerSettings();
    if (!settings) return fail(settings.error());
    if (!settings->editable.contains(PointerSetting::stageValues))
        return fail(PeripheralError::invalidValue);
    const auto active = onboardProfile();
    if (!active) return fail(active.error());
    if (!*active) return fail(PeripheralError::notSupported);
    const ActiveProfile current = **active;

    const auto state = profileState();
    if (!state) return fail(state.error());
    // When the directory gives no state, the number in the active sector's address stands in. A
    // list that carries no profile number skips the comparison.
    const int running = *state ? (*state)->active : current.sector[1];
    if (stages.profile && *stages.profile != running) return fail(PeripheralError::stale);

    const auto& held = current.contents.stages();
    if (stages.stages.size() != held.size()) return fail(PeripheralError::invalidValue);
    std::optional<std::size_t> selected;
    for (std::size_t k = 0; k < stages.stages.size(); ++k) {
        const DPIStages::Stage& stage = stages.stages[k];
        // Ids must run 1, 2, 3 in list order, which rules out duplicates and reordering and lets
        // position k stand for the held stage k.
        if (stage.color || stage.id != k + 1) return fail(PeripheralError::invalidValue);
        if (stage.id == stages.activeID) selected = k;
    }
    if (!selected) return fail(PeripheralError::invalidValue);

    const auto range = dpiRange();
    if (!range) return fail(range.error());
    const auto allowed = [&range](int value) { return *range && (*range)->contains(value); };
    std::vector<OnboardProfile::Stage> next;
    for (std::size_t k = 0; k < held.size(); ++k) {
        const DPIStages::Stage& stage = stages.stages[k];
        // Starting from the held stage keeps its lift-off, which the list does not carry.
        OnboardProfile::Stage paired = held[k];
        paired.x = stage.dpi;
        paired.y = held[k].y == 0 ? 0 : stage.vertical.value_or(stage.dpi);
        // Only changed values must lie in the range, so a stage already holding a value outside it
        // does not block an edit to another stage.
        if ((paired.x != held[k].x && !allowed(paired.x)) ||
            (paired.y != held[k].y && !allowed(paired.y)))
            return fail(PeripheralError::invalidValue);
        next.push_back(paired);
    }
    const auto rebuilt = current.contents.with(next);
    if (!rebuilt) return fail(PeripheralError::invalidValue);

    if (rebuilt->bytes() != current.contents.bytes() || rebuilt->stages() != held) {
        // Forgetting the last resent sector makes the next probe send again instead of taking the
        // earlier resend as enough.
        resent_.reset();
        const Status written = put(rebuilt->bytes(), current.sector, current.contents.bytes(), false);
        if (!written) return written;
        const Status reloaded = reload(current.sector);
        if (!reloaded) return reloaded;
    }
    // Selecting has to follow the reload, which restarts the profile at its default stage. It also
    // runs when no value changed, since the list may differ only in its active stage. Active id 3
    // is sent as 2.
    const Status chosen = select(static_cast<std::uint8_t>(*selected));
    profile_.reset();
    return chosen;
}

// Every stage gets the same lift-off, so level 1 stores 2 throughout. In a probe, a profile whose
// stages differ in lift-off comes out changed, and edit then refuses without sending it.
std::optional<OnboardProfile> LogitechMouse::lifted(const OnboardProfile& profile, int level) {
    std::vector<OnboardProfile::Stage> stages = profile.stages();
    for (OnboardProfile::Stage& stage : stages)
        stage.liftOff = static_cast<std::uint8_t>(level + 1);
    return profile.with(stages);
}

Status LogitechMouse::setLiftOff(int value) {
    if (value < 0 || value > 2) return fail(PeripheralError::invalidValue);
    profile_.reset();
    const auto settings = pointerSettings();
    if (!settings) return fail(settings.error());
    if (!settings->editable.contains(PointerSetting::liftOff))
        return fail(PeripheralError::invalidValue);
    // False marks a real change: edit writes and reloads the sector, or returns at once when every
    // stage already has this level.
    return edit(false, [value](const OnboardProfile& profile) { return lifted(profile, value); });
}

}  // namespace cobaltine::logitech

/*
 * Reads and writes the settings of a mouse or keyboard over a Bluetooth LE exchange. Reads decode
 * a reply and cache what later writes depend on: the pointer settings and the discovered zones.
 * Setters check the value, send the write and, for DPI, stages, idle time and brightness, read it
 * back. rewrite() writes a setting back as it was read to learn whether it can be written, and
 * records in written_ what the device should then run. Later pointer reads and put-back writes
 * compare against that record, so a change made by the user on the device is noticed and not
 * overwritten.
 */
#include "razer_device/RazerBluetoothMouse.h"

#include <algorithm>
#include <cstdio>

#include "peripherals/device/PutBackExpectation.h"
#include "peripherals/device/UserMoves.h"
#include "razer_device/LightLevel.h"
#include "razer_device/LightingModel.h"
#include "razer_device/TableRange.h"
#include "razer_protocol/BluetoothPayload.h"
#include "razer_protocol/DPI.h"
#include "razer_protocol/DPIStageRules.h"
#include "razer_protocol/Power.h"

namespace cobaltine::razer {

namespace {

using Noting = BluetoothExchange::Noting;

// "0b 84 01 00": two lower-case hex digits per byte, single spaces between.
std::string lowerHex(ByteView bytes) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Room for two digits and the terminating zero that snprintf writes.
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
        if (i > 0) text.push_back(' ');
        text += digits;
    }
    return text;
}

// "razer ble <name> <key> -> <reply bytes, or the error's case name>".
std::string reportLine(const std::string& name, const BluetoothCommand& command,
                       const Result<Bytes>& reply) {
    return "razer ble " + name + " " + lowerHex(BluetoothExchange::noteKey(command)) + " -> " +
           (reply ? lowerHex(*reply) : std::string(toText(reply.error())));
}

// The reply is the write's payload followed only by zero bytes.
bool echoes(ByteView reply, ByteView payload) {
    // The size check comes first because std::equal would otherwise read past the end of a shorter
    // reply. For a payload of 05, a reply of 05 00 00 passes and 05 01 does not.
    return reply.size() >= payload.size() &&
           std::equal(payload.begin(), payload.end(), reply.begin()) &&
           std::all_of(reply.begin() + static_cast<std::ptrdiff_t>(payload.size()), reply.end(),
                       [](std::uint8_t b) { return b == 0; });
}

// How often a DPI off the active stage is read again with the stages before it is taken as what
// the mouse runs.
constexpr int rereadsOfDPI = 2;

// Whether the DPI is the active stage's.
bool isActiveStageDPI(const DPIStages& stages, const BluetoothPayload::DPI& dpi) {
    // A stage without a vertical value runs the same DPI on both axes: a stage of 800 matches 800
    // by 800 but not 800 by 1600.
    return std::ranges::any_of(stages.stages, [&](const DPIStages::Stage& stage) {
        return stage.id == stages.activeID && stage.dpi == dpi.x &&
               stage.vertical.value_or(stage.dpi) == dpi.vertical;
    });
}

// The DPI of the active stage, which the mouse runs after a stages write; none without one.
std::optional<BluetoothPayload::DPI> activeStageDPI(const DPIStages& stages) {
    for (const DPIStages::Stage& stage : stages.stages)
        if (stage.id == stages.activeID)
            return BluetoothPayload::DPI{stage.dpi, stage.vertical.value_or(stage.dpi)};
    return std::nullopt;
}

// Inside a probe's put-back: whether the stages just read run another stage than the put-back
// expects. The user picked it on the mouse since the put-back's reading, and a write back of
// the DPI or the stages would land on their pick.
bool isOtherStageThanExpected(const std::optional<DPIStages>& stages) {
    const DeviceState* expected = PutBackExpectation::expected();
    // Outside a put-back, or when the expectation names no stages, there is nothing to compare and
    // the write may go on.
    if (!expected || !expected->pointer || !expected->pointer->stages) return false;
    // Stages that could not be decoded count as another stage, so the put-back is refused instead
    // of written blind.
    return !stages || stages->activeID != expected->pointer->stages->activeID;
}

}  // namespace

// The set is a function-local static, so the returned reference stays valid for later callers.
const std::set<PeripheralKind>& RazerBluetoothMouse::kinds() {
    static const std::set<PeripheralKind> kinds{PeripheralKind::mouse, PeripheralKind::keyboard};
    return kinds;
}

std::shared_ptr<RazerBluetoothMouse> RazerBluetoothMouse::make(
    BluetoothLink link, std::shared_ptr<const MonotonicClock> clock) {
    // Without an exchange no command could be sent, so callers get a null pointer and must check
    // for it.
    if (!link.exchange) return nullptr;
    return std::shared_ptr<RazerBluetoothMouse>(
        new RazerBluetoothMouse(std::move(link), std::move(clock)));
}

// Both exchange_ and model_ are built from link_ after the parameter has been moved into it, so
// link_ has to be declared before them in the class. The model stays empty when the identity has
// no product.
RazerBluetoothMouse::RazerBluetoothMouse(BluetoothLink link,
                                         std::shared_ptr<const MonotonicClock> clock)
    : link_(std::move(link)),
      exchange_(link_.exchange, std::move(clock), readings_),
      model_(link_.identity.product ? KnownModel::make(link_.identity.product->product)
                                    : std::nullopt) {}

LightingEffect::Options RazerBluetoothMouse::options() const {
    return isMouse() ? LightingEffect::Options::mouse() : LightingEffect::Options::keyboard();
}

// Keeps a reply that arrived but could not be decoded, filed under the same key the exchange uses
// for the command.
void RazerBluetoothMouse::noteUnparsed(const BluetoothCommand& command, ByteView reply) const {
    readings_.note(BluetoothExchange::noteKey(command), "unparsed", reply);
}

// Identity, battery and report.

Result<PeripheralIdentity> RazerBluetoothMouse::identify() {
    // Works on a copy of the link's identity and sends nothing; a device counts as recognized when
    // its product has a known model.
    PeripheralIdentity identity = link_.identity;
    identity.isRecognized = model_.has_value();
    return identity;
}

Result<std::optional<BatteryStatus>> RazerBluetoothMouse::battery() {
    const auto percent = link_.percent();
    // The percentage comes from the link, not from a command. Without it there is no status at
    // all, and the charging state is not asked for.
    if (!percent) return std::optional<BatteryStatus>{};
    const auto command = BluetoothCommand::isCharging();
    auto reply = exchange_.probe(command);
    if (!reply) return fail(reply.error());
    // Stays none when the probe brings no reply or an empty one, so an unknown charging state is
    // not shown as not charging.
    std::optional<bool> charging;
    if (*reply) {
        if ((*reply)->empty())
            noteUnparsed(command, **reply);
        else
            charging = (**reply)[0] == 1;
    }
    return BatteryStatus{std::clamp(*percent, 0, 100), charging};
}

std::string RazerBluetoothMouse::line(const std::string& name, const BluetoothCommand& command) {
    return reportLine(name, command, exchange_.send(command, Noting::quiet));
}

// A failed command becomes a line with the error's name and the report goes on. Brightness and
// effect are asked for each zone the device lists, so a failed zone list leaves those lines out.
std::vector<std::string> RazerBluetoothMouse::report() {
    std::vector<std::string> lines = link_.report();
    const auto zonesCommand = BluetoothCommand::zones();
    const auto zones = exchange_.send(zonesCommand, Noting::quiet);
    lines.push_back(reportLine("zones", zonesCommand, zones));
    if (zones)
        for (LightingZone zone : BluetoothPayload::zones(*zones)) {
            lines.push_back(line("brightness", BluetoothCommand::brightness(zone)));
            lines.push_back(line("effect", BluetoothCommand::effect(zone)));
        }
    if (isMouse()) {
        lines.push_back(line("stages", BluetoothCommand::stages()));
        lines.push_back(line("dpi", BluetoothCommand::dpi()));
    }
    lines.push_back(line("idle", BluetoothCommand::idleSeconds()));
    lines.push_back(line("charging", BluetoothCommand::isCharging()));
    if (isMouse()) lines.push_back(line("buttons", BluetoothCommand::buttonSlots()));
    return lines;
}

// Pointer.

Result<PointerSettings> RazerBluetoothMouse::pointerSettings() {
    if (!isMouse()) return fail(PeripheralError::notSupported);

    // Stages are read before the DPI. A probe has three outcomes here: an error ends the reading,
    // no reply leaves the value none, and a reply that cannot be decoded is noted and also leaves
    // it none.
    const auto stagesCommand = BluetoothCommand::stages();
    auto stagesReply = exchange_.probe(stagesCommand);
    if (!stagesReply) return fail(stagesReply.error());
    std::optional<DPIStages> stages;
    if (*stagesReply) {
        stages = BluetoothPayload::stages(**stagesReply);
        if (!stages) noteUnparsed(stagesCommand, **stagesReply);
    }

    PointerSettings settings(std::nullopt, stages, std::nullopt);
    settings.hasIndependentAxes = true;
    // The stage count and slots are offered when stages were decoded, which setDPIStages later
    // checks through allows().
    if (stages) {
        settings.stageCount = ClosedRange{1, static_cast<int>(DPIStageRules::maximumCount)};
        settings.stageSlots =
            std::vector<std::uint8_t>(DPIStageRules::slots.begin(), DPIStageRules::slots.end());
    }

    const auto dpiCommand = BluetoothCommand::dpi();
    auto dpiReply = exchange_.probe(dpiCommand);
    if (!dpiReply) return fail(dpiReply.error());
    std::optional<BluetoothPayload::DPI> dpi;
    if (*dpiReply) {
        dpi = BluetoothPayload::dpi(**dpiReply);
        if (!dpi) noteUnparsed(dpiCommand, **dpiReply);
    }
    // A stage picked on the mouse between the two reads leaves the stages of one stage beside
    // the DPI of the next. Where the DPI is not the active stage's, the stages are read once
    // more; where they moved, the DPI is read again after them, and the move is the user's.
    for (int again = 0; again < rereadsOfDPI && stages && dpi && !isActiveStageDPI(*stages, *dpi);
         ++again) {
        // For example, the stages are read with stage 1 active at 800, the user picks stage 2 at
        // 1600, and the DPI then reads 1600. The second read shows stage 2 active, and the DPI is
        // read again to pair with it.
        auto stagesAgain = exchange_.probe(stagesCommand);
        if (!stagesAgain) return fail(stagesAgain.error());
        const std::optional<DPIStages> now =
            *stagesAgain ? BluetoothPayload::stages(**stagesAgain) : std::nullopt;
        // Unchanged stages mean that the DPI really is off the active stage, so it is kept as
        // read.
        if (now == stages) break;
        noteUserMove();
        stages = now;
        settings.stages = now;
        auto dpiAgain = exchange_.probe(dpiCommand);
        if (!dpiAgain) return fail(dpiAgain.error());
        dpi = *dpiAgain ? BluetoothPayload::dpi(**dpiAgain) : std::nullopt;
    }
    if (dpi) {
        settings.dpi = dpi->x;
        // The vertical value is set just when the axes differ; elsewhere in this class a missing
        // one means the same as horizontal.
        if (dpi->vertical != dpi->x) settings.vertical = dpi->vertical;
    }

    // Read after a probe's write: what reads otherwise than the writes left was the user's.
    (void)isMovedSinceWrite({stages, dpi});

    if (settings.dpi) settings.editable.insert(PointerSetting::dpi);
    if (stages) {
        settings.editable.insert(PointerSetting::stageValues);
        settings.editable.insert(PointerSetting::activeStage);
    }
    // Has to follow the DPI and the stages, because the range is worked out from the settings
    // gathered so far.
    settings.applyRange(std::nullopt, tableRange(settings, model_));

    // currentPointer() hands this reading to the setters, and isMovedSinceReading() measures later
    // reads against it.
    pointer_ = settings;
    editable_ = settings.editable;
    return settings;
}

// Reads the device just when no earlier reading is cached, so a setter can be called first.
Result<PointerSettings> RazerBluetoothMouse::currentPointer() {
    if (pointer_) return *pointer_;
    return pointerSettings();
}

Status RazerBluetoothMouse::setDPI(int dpi, std::optional<int> vertical) {
    if (!isMouse()) return fail(PeripheralError::notSupported);
    // One value sets both axes.
    const int v = vertical.value_or(dpi);
    if (!DPI::isValid(dpi) || !DPI::isValid(v)) return fail(PeripheralError::invalidValue);
    auto current = currentPointer();
    if (!current) return fail(current.error());
    if (!current->dpi) return fail(PeripheralError::notSupported);
    if (!current->allows(dpi, v)) return fail(PeripheralError::invalidValue);

    const auto read = BluetoothCommand::dpi();
    // The reply read here has two uses: the write is built on it, and a put-back decodes it to see
    // whether the DPI moved.
    auto previous = exchange_.send(read, Noting::noted);
    if (!previous) return fail(previous.error());
    // A probe's put-back reads the stage the mouse runs just before its write: the DPI follows a
    // stage the user picks, and the DPI put back must not land on their pick, nor on a DPI that
    // no longer reads as the probe's writes left it.
    std::optional<DPIStages> running;
    if (PutBackExpectation::expected()) {
        auto stages = exchange_.send(BluetoothCommand::stages(), Noting::noted);
        if (!stages) return fail(stages.error());
        running = BluetoothPayload::stages(*stages);
        // A move seen earlier since the last rewrite began also refuses the put-back, even if the
        // values now read as expected again.
        if (isMovedSinceWrite({running, BluetoothPayload::dpi(*previous)}) || isUserMoveSeen_)
            return fail(PeripheralError::stale);
        if (isOtherStageThanExpected(running)) {
            noteUserMove();
            return fail(PeripheralError::stale);
        }
    }
    const auto write = BluetoothCommand::setDPI(dpi, v, *previous);
    if (!write) return fail(PeripheralError::invalidResponse);
    if (auto sent = exchange_.send(*write, Noting::noted); !sent) return fail(sent.error());
    // Recorded before the read-back, so the record matches what was sent even when the read-back
    // fails.
    noteWritten({running, BluetoothPayload::DPI{dpi, v}});
    auto back = exchange_.send(read, Noting::noted);
    if (!back) return fail(back.error());
    // Both axes must match. A reply that cannot be decoded is none, compares unequal and is
    // reported as unverified.
    if (BluetoothPayload::dpi(*back) != BluetoothPayload::DPI{dpi, v})
        return fail(PeripheralError::unverified);
    return ok();
}

// Follows the same path as setDPI: check against the settings, read, compare during a put-back,
// write, record and read back.
Status RazerBluetoothMouse::setDPIStages(const DPIStages& stages) {
    if (!isMouse()) return fail(PeripheralError::notSupported);
    auto current = currentPointer();
    if (!current) return fail(current.error());
    if (!current->allows(stages)) return fail(PeripheralError::invalidValue);
    const bool hasColor = std::any_of(stages.stages.begin(), stages.stages.end(),
                                      [](const DPIStages::Stage& s) { return s.color; });
    // Coloured stages are refused unless the pointer settings list stage colours as editable.
    if (hasColor && !current->editable.contains(PointerSetting::stageColors))
        return fail(PeripheralError::invalidValue);

    const auto read = BluetoothCommand::stages();
    auto first = exchange_.send(read, Noting::noted);
    if (!first) return fail(first.error());
    auto second = exchange_.send(read, Noting::noted);
    if (!second) return fail(second.error());
    // The write is built on the stored bytes, so two reads in a row must agree byte for byte
    // before they are used as its base.
    if (*first != *second) return fail(PeripheralError::invalidResponse);
    if (PutBackExpectation::expected()) {
        const auto running = BluetoothPayload::stages(*first);
        // The DPI is left out of this comparison because it has not been read here; isMoved skips
        // a part that is missing on either side.
        if (isMovedSinceWrite({running, std::nullopt})) return fail(PeripheralError::stale);
        if (isOtherStageThanExpected(running)) {
            noteUserMove();
            return fail(PeripheralError::stale);
        }
    }
    const auto write = BluetoothCommand::setStages(stages, *first);
    if (!write) return fail(PeripheralError::invalidValue);
    if (auto sent = exchange_.send(*write, Noting::noted); !sent) return fail(sent.error());
    // Writing the stages also changes the running DPI to the active stage's. Without recording
    // both, the next pointer reading would take that change for a move by the user.
    noteWritten({stages, activeStageDPI(stages)});
    auto back = exchange_.send(read, Noting::noted);
    if (!back) return fail(back.error());
    const auto decoded = BluetoothPayload::stages(*back);
    // The active stage and the full list of stages must both come back as written.
    if (!decoded || decoded->activeID != stages.activeID || decoded->stages != stages.stages)
        return fail(PeripheralError::unverified);
    return ok();
}

// Power.

Result<std::optional<int>> RazerBluetoothMouse::idleSeconds() {
    // None covers both a missing reply and one that cannot be decoded; the latter is also noted.
    const auto command = BluetoothCommand::idleSeconds();
    auto reply = exchange_.probe(command);
    if (!reply) return fail(reply.error());
    if (!*reply) return std::optional<int>{};
    auto seconds = BluetoothPayload::idleSeconds(**reply);
    if (!seconds) noteUnparsed(command, **reply);
    return seconds;
}

Result<PowerState> RazerBluetoothMouse::powerState() {
    auto seconds = idleSeconds();
    if (!seconds) return fail(seconds.error());
    // An unknown idle time gives an empty power state, so no control is offered for it.
    if (!*seconds) return PowerState{};
    return PowerState(
        {{PowerSetting::idle, Adjustable(**seconds, Power::options().at(PowerSetting::idle),
                                         Adjustable::Unit::seconds)}});
}

Status RazerBluetoothMouse::setPower(PowerSetting setting, int value) {
    // The allowed values are the same list powerState() offers. A setting other than idle is
    // refused before anything is sent.
    const auto& allowed = Power::options().at(PowerSetting::idle);
    if (setting != PowerSetting::idle ||
        std::find(allowed.begin(), allowed.end(), value) == allowed.end())
        return fail(PeripheralError::invalidValue);
    const auto write = BluetoothCommand::setIdleSeconds(value);
    if (!write) return fail(PeripheralError::invalidValue);
    if (auto sent = exchange_.send(*write, Noting::noted); !sent) return fail(sent.error());
    auto back = idleSeconds();
    if (!back) return fail(back.error());
    // A read-back without a value compares unequal to the number and so counts as unverified.
    if (*back != value) return fail(PeripheralError::unverified);
    return ok();
}

// Input assignments.

Result<std::optional<InputLayout>> RazerBluetoothMouse::inputLayout() {
    // A mouse reports that its layout exists but cannot be accessed; other kinds report no layout.
    if (isMouse()) return std::optional<InputLayout>(InputLayout::inaccessible());
    return std::optional<InputLayout>{};
}

// Lighting.

Result<std::optional<LightingEffect>> RazerBluetoothMouse::probeEffect(LightingZone zone) {
    // A missing or undecodable reply is no effect, not an error, so one zone without a readable
    // effect does not end the lighting read.
    const auto command = BluetoothCommand::effect(zone);
    auto reply = exchange_.probe(command);
    if (!reply) return fail(reply.error());
    if (!*reply) return std::optional<LightingEffect>{};
    auto effect = BluetoothPayload::effect(**reply);
    if (!effect) noteUnparsed(command, **reply);
    return effect;
}

Result<LightingState> RazerBluetoothMouse::lightingState() {
    auto listed = exchange_.probe(BluetoothCommand::zones());
    if (!listed) return fail(listed.error());
    std::vector<LightingZone> zones;
    if (*listed) zones = BluetoothPayload::zones(**listed);
    // The general zone is dropped from what the device lists, and comes back as the sole zone for
    // a keyboard with no other. A mouse without other zones ends up with an empty state.
    std::erase(zones, LightingZone::general);
    if (zones.empty() && !isMouse()) zones = {LightingZone::general};

    std::vector<LightLevel> levels;
    for (LightingZone zone : zones) {
        const auto command = BluetoothCommand::brightness(zone);
        auto brightness = exchange_.probe(command);
        if (!brightness) return fail(brightness.error());
        // A zone without a readable brightness is skipped entirely: its effect is not asked for,
        // and it is not counted as discovered.
        if (!*brightness) continue;
        if ((*brightness)->empty()) {
            noteUnparsed(command, **brightness);
            continue;
        }
        auto effect = probeEffect(zone);
        if (!effect) return fail(effect.error());
        levels.push_back(LightLevel{zone, (**brightness)[0], *effect});
    }

    std::vector<LightingZone> kept;
    for (const LightLevel& level : levels)
        kept.push_back(level.zone);
    // Kept in the order the device lists the zones, before the levels are sorted for display. An
    // empty list still marks the lighting as read, which differs from none.
    discovered_ = kept;
    std::stable_sort(levels.begin(), levels.end(), [](const LightLevel& a, const LightLevel& b) {
        return a.zone.rawValue < b.zone.rawValue;
    });
    return razer::lightingState(levels, options());
}

Result<std::vector<LightingZone>> RazerBluetoothMouse::discoveredZones(
    const std::vector<LightZone>& zones) const {
    // lightingState() must have run first, since the shown zones can be resolved only against the
    // zones it found. An empty result is refused as well, so callers have at least one target.
    if (!discovered_) return fail(PeripheralError::invalidValue);
    auto targets = allZones(zones, *discovered_);
    if (!targets) return fail(targets.error());
    if (targets->empty()) return fail(PeripheralError::invalidValue);
    return targets;
}

Status RazerBluetoothMouse::setBrightness(int value, const std::vector<LightZone>& zones,
                                          std::optional<int>) {
    if (value < 0 || value > 255) return fail(PeripheralError::invalidValue);
    auto targets = discoveredZones(zones);
    if (!targets) return fail(targets.error());
    const auto byte = static_cast<std::uint8_t>(value);
    // Each zone is written and verified before the next. The first failure ends the loop, and
    // zones already written keep the new brightness.
    for (LightingZone zone : *targets) {
        if (auto sent = exchange_.send(BluetoothCommand::setBrightness(byte, zone), Noting::noted);
            !sent)
            return fail(sent.error());
        auto back = exchange_.send(BluetoothCommand::brightness(zone), Noting::noted);
        if (!back) return fail(back.error());
        // The emptiness check has to come before the first byte is read.
        if (back->empty() || (*back)[0] != byte) return fail(PeripheralError::unverified);
    }
    return ok();
}

Status RazerBluetoothMouse::setEffect(const LightEffect& effect,
                                      const std::vector<LightZone>& zones, std::optional<int>) {
    auto targets = discoveredZones(zones);
    if (!targets) return fail(targets.error());
    // All writes are prepared before the first is sent, so an effect that one zone refuses leaves
    // every zone as it was.
    std::vector<BluetoothCommand> writes;
    for (LightingZone zone : *targets) {
        auto current = probeEffect(zone);
        if (!current) return fail(current.error());
        std::vector<LightingEffect> like;
        // Each zone's own current effect is passed along, so a raw speed outside the kind's list
        // survives when the requested position is unchanged.
        if (*current) like.push_back(**current);
        const auto razerEffect = razer::effect(options(), effect, like);
        if (!razerEffect) return fail(PeripheralError::invalidValue);
        writes.push_back(BluetoothCommand::setEffect(*razerEffect, zone));
    }
    for (const BluetoothCommand& write : writes)
        if (auto sent = exchange_.send(write, Noting::noted); !sent) return fail(sent.error());
    return ok();
}

// Probing.

Status RazerBluetoothMouse::rewriteChecked(const BluetoothCommand& read, const Bytes& reply,
                                           const std::optional<BluetoothCommand>& write,
                                           bool isPointer) {
    // Writes only if the payload repeats what was read and the rest of the reply is zero.
    // Otherwise the write would change the device or lose bytes it cannot carry, and the setting
    // counts as not supported.
    if (!write || !echoes(reply, write->payload)) return fail(PeripheralError::notSupported);
    if (auto sent = exchange_.send(*write, Noting::noted); !sent) return fail(sent.error());
    auto back = exchange_.send(read, Noting::noted);
    if (!back) return fail(back.error());
    // The whole reply is compared, including any bytes beyond the written payload.
    if (*back == reply) return ok();
    // The probe writes back what it read: a read-back of the DPI or the stages that differs shows
    // what the user picked on the mouse since the write.
    if (isPointer) {
        // Just the part that was read is passed on. The result is not needed here, because
        // isMoved() notes the move itself and the write is unverified either way.
        if (read.key == BluetoothCommand::stages().key)
            (void)isMovedSinceWrite({BluetoothPayload::stages(*back), std::nullopt});
        else
            (void)isMovedSinceWrite({std::nullopt, BluetoothPayload::dpi(*back)});
    }
    return fail(PeripheralError::unverified);
}

Status RazerBluetoothMouse::rewriteZones(bool isEffect) {
    // Zones are discovered on demand, so a rewrite can run before the lighting was ever shown.
    if (!discovered_)
        if (auto state = lightingState(); !state) return fail(state.error());
    if (discovered_->empty()) return fail(PeripheralError::notSupported);
    for (LightingZone zone : *discovered_) {
        const auto read =
            isEffect ? BluetoothCommand::effect(zone) : BluetoothCommand::brightness(zone);
        auto reply = exchange_.probe(read);
        if (!reply) return fail(reply.error());
        if (!*reply || (*reply)->empty()) return fail(PeripheralError::notSupported);
        std::optional<BluetoothCommand> write;
        if (isEffect) {
            const auto effect = BluetoothPayload::effect(**reply);
            // An effect that would not come back the same from the shared form is refused, since
            // it could not be put back after an edit.
            if (!effect || !composes(options(), *effect))
                return fail(PeripheralError::notSupported);
            write = BluetoothCommand::setEffect(*effect, zone);
        } else {
            write = BluetoothCommand::setBrightness((**reply)[0], zone);
        }
        // The first zone that fails decides the result, and the remaining zones are left alone.
        if (auto rewritten = rewriteChecked(read, **reply, write); !rewritten) return rewritten;
    }
    return ok();
}

// Compares the parts known on both sides and leaves a missing one out. Stages count as moved on a
// difference in any field, not just the active stage. A move is noted as a side effect, so callers
// may discard the result.
bool RazerBluetoothMouse::isMoved(const Running& read, const Running& known) const {
    const bool isStageMoved = read.stages && known.stages && *read.stages != *known.stages;
    const bool isDPIMoved = read.dpi && known.dpi && *read.dpi != *known.dpi;
    if (!isStageMoved && !isDPIMoved) return false;
    noteUserMove();
    return true;
}

// Tells the shared UserMoves and sets the flag that makes setDPI refuse a put-back until the next
// rewrite clears it.
void RazerBluetoothMouse::noteUserMove() const {
    UserMoves::note();
    isUserMoveSeen_ = true;
}

// Measures against the cached pointer settings, with a missing vertical value taken as equal to
// the horizontal one. Without a cached reading nothing counts as moved.
bool RazerBluetoothMouse::isMovedSinceReading(const Running& read) const {
    if (!pointer_) return false;
    Running known{pointer_->stages, std::nullopt};
    if (pointer_->dpi)
        known.dpi =
            BluetoothPayload::DPI{*pointer_->dpi, pointer_->vertical.value_or(*pointer_->dpi)};
    return isMoved(read, known);
}

// False until a rewrite has recorded what it expects.
bool RazerBluetoothMouse::isMovedSinceWrite(const Running& read) const {
    return written_ && isMoved(read, *written_);
}

void RazerBluetoothMouse::noteWritten(Running running) {
    // Before a DPI or stages rewrite has set the record there is nothing to keep up to date. After
    // that, a part passed as none leaves the recorded one in place.
    if (!written_) return;
    if (running.stages) written_->stages = std::move(running.stages);
    if (running.dpi) written_->dpi = running.dpi;
}

Status RazerBluetoothMouse::rewrite(const Stored& setting) {
    // The record and the flag belong to one probe, so each rewrite starts without those of the one
    // before.
    written_.reset();
    isUserMoveSeen_ = false;
    const std::size_t sent = exchange_.writesSent();
    const Status rewritten = rewriteSetting(setting);
    // An unchanged write count proves that the failure came before any write went out, and the
    // error is then passed through refusedUnsent. A failure after a write is returned as it is.
    if (!rewritten && exchange_.writesSent() == sent) return refusedUnsent(rewritten.error());
    return rewritten;
}

Status RazerBluetoothMouse::rewriteSetting(const Stored& setting) {
    // Brightness and effect cover all discovered zones at once; the other settings are a single
    // command.
    if (setting.kind() == Stored::Case::brightness) return rewriteZones(false);
    if (setting.kind() == Stored::Case::effect) return rewriteZones(true);

    if (setting == Stored::power(PowerSetting::idle)) {
        const auto read = BluetoothCommand::idleSeconds();
        auto reply = exchange_.probe(read);
        if (!reply) return fail(reply.error());
        if (!*reply) return fail(PeripheralError::notSupported);
        const auto seconds = BluetoothPayload::idleSeconds(**reply);
        if (!seconds) return fail(PeripheralError::notSupported);
        // The decoded value is encoded again and not simply echoed, so this also tests that
        // decoding and encoding agree with the device's bytes.
        return rewriteChecked(read, **reply, BluetoothCommand::setIdleSeconds(*seconds));
    }

    const auto pointer = setting.setting<PointerSetting>();
    // Everything that is neither lighting, idle time nor a mouse's pointer setting ends here as
    // not supported.
    if (setting.kind() != Stored::Case::pointer || !pointer || !isMouse())
        return fail(PeripheralError::notSupported);
    if (*pointer == PointerSetting::dpi) {
        const auto read = BluetoothCommand::dpi();
        auto reply = exchange_.probe(read);
        if (!reply) return fail(reply.error());
        if (!*reply) return fail(PeripheralError::notSupported);
        const auto dpi = BluetoothPayload::dpi(**reply);
        if (!dpi) return fail(PeripheralError::notSupported);
        // If the DPI differs from the cached reading, the user changed it in between, and the
        // rewrite stops before sending anything.
        if (isMovedSinceReading({std::nullopt, dpi})) return fail(PeripheralError::stale);
        // Set before the write, so rewriteChecked() and later reads have something to compare
        // with. The stages come from the cached reading, as they are not read here.
        written_ = Running{pointer_ ? pointer_->stages : std::nullopt, dpi};
        return rewriteChecked(read, **reply,
                              BluetoothCommand::setDPI(dpi->x, dpi->vertical, **reply), true);
    }
    // The stage values and the active stage travel in one command, so both settings are probed by
    // the same rewrite.
    if (*pointer == PointerSetting::stageValues || *pointer == PointerSetting::activeStage) {
        // The stages first, then the DPI, just before the write: a press that picks the stage
        // already running still moves the DPI to that stage's, which only a read after the
        // stages' shows.
        const auto read = BluetoothCommand::stages();
        auto reply = exchange_.probe(read);
        if (!reply) return fail(reply.error());
        const auto dpiRead = BluetoothCommand::dpi();
        const auto dpiReply = exchange_.probe(dpiRead);
        if (!dpiReply) return fail(dpiReply.error());
        const auto dpi = *dpiReply ? BluetoothPayload::dpi(**dpiReply) : std::nullopt;
        // Without a DPI a stage press during the probe could go unseen, so the stages are not
        // written.
        if (!dpi) {
            if (*dpiReply) noteUnparsed(dpiRead, **dpiReply);
            return refusedUnsent(PeripheralError::notSupported);
        }
        if (!*reply) return fail(PeripheralError::notSupported);
        const auto stages = BluetoothPayload::stages(**reply);
        if (!stages) return fail(PeripheralError::notSupported);
        // Here both parts are compared with the cached reading, so a changed stage list or a
        // changed DPI alone is enough to stop.
        if (isMovedSinceReading({stages, dpi})) return fail(PeripheralError::stale);
        // The mouse runs the active stage's DPI after the write.
        written_ = Running{stages, activeStageDPI(*stages)};
        return rewriteChecked(read, **reply, BluetoothCommand::setStages(*stages, **reply), true);
    }
    return fail(PeripheralError::notSupported);
}

}  // namespace cobaltine::razer

// The pointer and polling-rate settings of CorsairPeripheral: the DPI stages read from live stage
// properties or from the active stored profile's properties file, the hold stage, lift-off and
// the polling rate, and their writes.
#include <algorithm>
#include <array>

#include "corsair_device/CorsairPeripheral.h"
#include "peripherals/device/UserMoves.h"

namespace cobaltine::corsair {

namespace corsair_stages {

// setDPI, setDPIStages and setHoldStage write no new DPI outside these two bounds, both ends
// included; the device's own range is checked besides.
constexpr int lowestDPI = 100;
constexpr int highestDPI = 42000;
constexpr std::uint8_t stageCount = 5;
// The properties-file ids of the stored stages.
constexpr std::uint16_t firstStageDPI = 0x18;
// Directly after the five stage ids: stage n, counted from 0, is kept at 0x18 + n, so the last one
// takes 0x1C.
constexpr std::uint16_t holdDPI = 0x1D;
// One stored number holds the stage bits 0 to 4 and the hold switch in bit 31, so a write of
// either part has to carry the other along.
constexpr std::uint16_t maskID = 0x1F;
// The stage colors take 0x2F to 0x33 in stage order, and the hold color follows them.
constexpr std::uint16_t firstStageColor = 0x2F;
constexpr std::uint16_t holdColor = 0x34;
constexpr std::uint32_t holdBit = 0x8000'0000;
// Binary 11111, one bit for each of the five stages; it takes the place of a live mask that reads
// 0.
constexpr std::uint32_t allStages = 31;
// Without a `maximumPollingRate` answer the device goes up to 1000 Hz.
constexpr std::uint64_t defaultMaximumRate = 4;

// stages() pushes the values in this order and everything later indexes them by stage number from
// 0, so the order here decides which stage a value belongs to.
constexpr std::array<Bragi::Property, 5> liveStages{
    Bragi::Property::firstStage, Bragi::Property::secondStage, Bragi::Property::thirdStage,
    Bragi::Property::fourthStage, Bragi::Property::fifthStage};
// Indexed by the stored profile's position from 0. A profile beyond the fifth has no property for
// its active stage, and pointerOnce() then reports no stages.
constexpr std::array<Bragi::Property, 5> profileStages{
    Bragi::Property::firstProfileStage, Bragi::Property::secondProfileStage,
    Bragi::Property::thirdProfileStage, Bragi::Property::fourthProfileStage,
    Bragi::Property::fifthProfileStage};
const std::vector<LiftOffState::Height> heights{
    LiftOffState::Height::low, LiftOffState::Height::medium, LiftOffState::Height::high};
// setLiftOff() picks from here by level, so the order has to match `heights`, which callers see.
constexpr std::array<Bragi::LiftOff, 3> liftOffs{Bragi::LiftOff::low, Bragi::LiftOff::medium,
                                                 Bragi::LiftOff::high};

bool isWritable(int dpi) {
    return dpi >= lowestDPI && dpi <= highestDPI;
}

// Moves the stage's bit to the lowest place: with mask binary 00101, stages 0 and 2 are on, and
// stage 1 gives 10 & 1 = 0.
bool hasStage(Bragi::StageMask mask, Bragi::Stage stage) {
    return (mask.bits >> static_cast<unsigned>(stage) & 1U) != 0;
}

// Each cast keeps the low eight bits: 0x00FF8000 gives red 255, green 128, blue 0. Bits above the
// lowest 24 are dropped.
RGB colorOf(std::uint32_t value) {
    return RGB{.red = static_cast<std::uint8_t>(value >> 16),
               .green = static_cast<std::uint8_t>(value >> 8),
               .blue = static_cast<std::uint8_t>(value)};
}

// The inverse of colorOf() for the low 24 bits; the top byte is written as zero.
std::uint32_t valueOf(const RGB& color) {
    return static_cast<std::uint32_t>(color.red) << 16 |
           static_cast<std::uint32_t>(color.green) << 8 | color.blue;
}

// An id the file lacks gives no color, which callers must keep apart from a stored 0, black.
std::optional<RGB> storedColor(const BragiProfile& stored, std::uint16_t id) {
    const auto found = stored.properties.find(id);
    if (found == stored.properties.end()) return std::nullopt;
    return colorOf(found->second);
}

// Applied to live and stored stages alike, so both offer ids 1 to 5 and at least one stage.
PointerSettings withStageLimits(PointerSettings settings) {
    settings.stageCount = ClosedRange{1, stageCount};
    settings.stageSlots = std::vector<std::uint8_t>{1, 2, 3, 4, 5};
    return settings;
}

// How often a pointer reading whose DPI is off its active stage is made again.
constexpr int rereadsOfPointer = 2;

// Checks of a stage list that need nothing from the device: ids distinct and 1 to 5, the active
// id among them.
bool isWellFormed(const DPIStages& stages) {
    // insert() reports false for an id already seen, so 1, 3, 3 is refused; 1, 3 with active id 2
    // fails at the last check. An empty list fails too, as no active id can be in it.
    std::set<std::uint8_t> ids;
    for (const auto& stage : stages.stages)
        if (stage.id < 1 || stage.id > stageCount || !ids.insert(stage.id).second) return false;
    return ids.contains(stages.activeID);
}

}  // namespace corsair_stages

// Tells three outcomes apart: an error when a read fails or the active stage makes no sense, an
// empty optional when the device leaves a property unanswered, and otherwise the full set of five
// values, mask and active stage.
Result<std::optional<CorsairPeripheral::Stages>> CorsairPeripheral::stages() {
    const auto peripheral = Bragi::Target::peripheral;
    Stages found;
    for (const auto property : corsair_stages::liveStages) {
        auto value = link_->number(property, peripheral, 4);
        if (!value) return fail(value.error());
        // One unanswered property empties the whole result, which sends pointerOnce() on to the
        // stored profile instead of a half-known list.
        if (!*value) return std::optional<Stages>{};
        // Clamped while still 64 bits wide, since a larger number cast straight to int could come
        // out negative.
        found.values.push_back(static_cast<int>(std::min<std::uint64_t>(**value, INT32_MAX)));
    }
    auto mask = link_->number(Bragi::Property::enabledStages, peripheral, 4);
    if (!mask) return fail(mask.error());
    if (!*mask) return std::optional<Stages>{};
    auto active = link_->number(Bragi::Property::activeStage, peripheral, 1);
    if (!active) return fail(active.error());
    if (!*active) return std::optional<Stages>{};
    found.mask = Bragi::StageMask{**mask == 0 ? corsair_stages::allStages
                                              : static_cast<std::uint32_t>(**mask)};
    const auto stage = Bragi::stageFromRaw(static_cast<std::uint32_t>(**active));
    // Has to follow the replacement of a zero mask: against the raw 0 no stage would count as
    // enabled and the reading would fail.
    if (!stage || !corsair_stages::hasStage(found.mask, *stage))
        return fail(PeripheralError::invalidResponse);
    found.active = *stage;
    return std::optional(found);
}

// Makes up to three full readings, the first and two repeats. If the DPI still differs from the
// active stage after that, the last reading is returned as it is.
Result<CorsairPeripheral::Pointer> CorsairPeripheral::pointer() {
    auto read = pointerOnce();
    // A profile or a stage picked on the mouse while the reading was under way leaves the DPI,
    // read first, beside the stages of another. Where the DPI is not the active stage's, it is
    // read once more; where it moved, the whole reading is made again, and the move is the
    // user's.
    for (int again = 0;
         again < corsair_stages::rereadsOfPointer && read && read->stages && read->settings.dpi &&
         read->stages->values[static_cast<std::size_t>(read->stages->active)] !=
             *read->settings.dpi;
         ++again) {
        // Tells a lasting difference from a move. With 800 read as DPI and 1600 in the active
        // stage, a second 800 ends the loop and the reading stands; 1600, or no answer, leads to a
        // new reading.
        auto dpi = link_->number(Bragi::Property::dpi, Bragi::Target::peripheral, 4);
        if (!dpi) return fail(dpi.error());
        if (*dpi &&
            static_cast<int>(std::min<std::uint64_t>(**dpi, INT32_MAX)) == *read->settings.dpi)
            break;
        UserMoves::note();
        read = pointerOnce();
    }
    return read;
}

// Fills the result step by step and returns what it has as soon as a source is missing: DPI and
// lift-off first, then live stages, then those of the stored profile. `stored` is set only on the
// last path, and the setters go by it to choose between property writes and a rewritten properties
// file.
Result<CorsairPeripheral::Pointer> CorsairPeripheral::pointerOnce() {
    const auto peripheral = Bragi::Target::peripheral;
    Pointer result;
    auto known = model();
    if (!known) return fail(known.error());
    // A keyboard has no pointer, whatever DPI or stage properties its device or profile
    // answers: the kind is settled before any pointer property is read.
    if (*known && (*known)->kind == PeripheralKind::keyboard) return result;
    auto dpi = link_->number(Bragi::Property::dpi, peripheral, 4);
    if (!dpi) return fail(dpi.error());
    if (*dpi) result.settings.dpi = static_cast<int>(std::min<std::uint64_t>(**dpi, INT32_MAX));
    std::optional<DPIRange> range;
    if (*known && (*known)->range) range = (*known)->range->value;
    // Decides only what is editable; outside device mode the settings are still read and reported.
    auto editable = isDeviceMode();
    if (!editable) return fail(editable.error());
    PointerSettings& settings = result.settings;

    auto liftOff = link_->number(Bragi::Property::liftOff, peripheral, 1);
    if (!liftOff) return fail(liftOff.error());
    if (*liftOff) {
        const auto height = Bragi::liftOffFromRaw(static_cast<std::uint32_t>(**liftOff));
        if (!height) return fail(PeripheralError::invalidResponse);
        // The level is the distance from `low`, so low itself is level 0.
        settings.liftOff =
            LiftOffState{.level = static_cast<int>(*height) - static_cast<int>(Bragi::LiftOff::low),
                         .heights = corsair_stages::heights};
        if (*editable) settings.editable.insert(PointerSetting::liftOff);
    }

    auto live = stages();
    if (!live) return fail(live.error());
    if (*live) {
        std::vector<DPIStages::Stage> list;
        // Only enabled stages are listed, with ids counted from 1: mask 00101 gives ids 1 and 3.
        // The values keep all five entries, so they are indexed by stage number and not by place
        // in this list.
        for (const auto stage : (*live)->mask.enabled())
            list.emplace_back(static_cast<std::uint8_t>(static_cast<int>(stage) + 1),
                              (*live)->values[static_cast<std::size_t>(stage)]);
        settings.stages =
            DPIStages(static_cast<std::uint8_t>(static_cast<int>((*live)->active) + 1), list);
        // `settings` refers to the one inside `result`, so the value moved out is put back in the
        // same place.
        settings = corsair_stages::withStageLimits(std::move(settings));
        if (*editable)
            settings.editable.insert(
                {PointerSetting::dpi, PointerSetting::stageValues, PointerSetting::activeStage});
    }
    // The stored path below adds its stages and hold stage after this point and therefore applies
    // the range again.
    settings.applyRange(std::nullopt, range);
    if (*live) {
        result.stages = *live;
        return result;
    }

    auto profile = storedProfile();
    if (!profile) return fail(profile.error());
    if (!*profile) return result;
    const BragiProfile& stored = **profile;
    // Without usable stages in the file, or with an index that has no active-stage property, the
    // DPI and lift-off read so far are returned alone.
    const auto kept = stored.stages();
    if (!kept || stored.index < 0 ||
        stored.index >= static_cast<int>(corsair_stages::profileStages.size()))
        return result;
    // The file holds the values, mask and colors, but which stage is active comes from a device
    // property of the profile.
    auto active = link_->number(
        corsair_stages::profileStages[static_cast<std::size_t>(stored.index)], peripheral, 1);
    if (!active) return fail(active.error());
    if (!*active) return result;
    const auto stage = Bragi::stageFromRaw(static_cast<std::uint32_t>(**active));
    // Milder than stages(): an unknown or disabled active stage leaves the stages out here and
    // does not fail the reading.
    if (!stage || !corsair_stages::hasStage(kept->mask, *stage)) return result;

    std::vector<DPIStages::Stage> list;
    for (const auto enabled : kept->mask.enabled()) {
        const auto n = static_cast<std::uint16_t>(enabled);
        // The color id runs alongside the stage number: stage 2, counted from 0, takes its color
        // from 0x2F + 2 = 0x31 and gets id 3.
        list.emplace_back(
            static_cast<std::uint8_t>(n + 1), kept->values[static_cast<std::size_t>(n)],
            std::nullopt,
            corsair_stages::storedColor(
                stored, static_cast<std::uint16_t>(corsair_stages::firstStageColor + n)));
    }
    // The last argument is the profile's number from 1, which setDPIStages() later compares with
    // the active profile to notice a list made for another one.
    settings.stages =
        DPIStages(static_cast<std::uint8_t>(static_cast<int>(*stage) + 1), list, stored.index + 1);
    settings = corsair_stages::withStageLimits(std::move(settings));
    // The hold stage is reported only if the file has its DPI; its switch is bit 31 of the same
    // mask that enables the stages.
    if (const auto hold = stored.properties.find(corsair_stages::holdDPI);
        hold != stored.properties.end())
        settings.hold =
            HoldStage(static_cast<int>(std::min<std::uint32_t>(hold->second, INT32_MAX)),
                      (kept->mask.bits & corsair_stages::holdBit) != 0,
                      corsair_stages::storedColor(stored, corsair_stages::holdColor));
    // Stored stages change by rewriting a file, so this needs device mode, the store, a unit name
    // for copies and an existing properties file. The plain `dpi` setting is not added, so
    // setDPI() refuses on this path.
    if (*editable && store_ && copyUnit_ && stored.propertiesFile) {
        settings.editable.insert({PointerSetting::stageValues, PointerSetting::activeStage,
                                  PointerSetting::stageColors});
        if (settings.hold) settings.editable.insert(PointerSetting::hold);
    }
    settings.applyRange(std::nullopt, range);
    // setHoldStage() checks its DPI against the range and refuses without one, so the setting is
    // not offered as editable then.
    if (!settings.range) settings.editable.erase(PointerSetting::hold);
    // Stored stages take the same form as live ones, so pointer() and setDPIStages() can compare
    // against either without knowing the source.
    result.stages = Stages{.values = kept->values, .mask = kept->mask, .active = *stage};
    result.stored = stored;
    return result;
}

Result<PointerSettings> CorsairPeripheral::pointerSettings() {
    auto read = pointer();
    if (!read) return fail(read.error());
    return std::move(read->settings);
}

// Accepts one DPI for both axes: a vertical value may be left out or must equal `dpi`. Works only
// on live stages; stages of a stored profile go through setDPIStages().
Status CorsairPeripheral::setDPI(int dpi, std::optional<int> vertical) {
    if (!corsair_stages::isWritable(dpi) || (vertical && *vertical != dpi))
        return fail(PeripheralError::invalidValue);
    // The outermost hold drops the profile kept from earlier, so the check below sees what the
    // device holds now.
    const Hold hold(*this);
    auto read = pointer();
    if (!read) return fail(read.error());
    const PointerSettings& settings = read->settings;
    if (!settings.editable.contains(PointerSetting::dpi) || !settings.allows(dpi, vertical) ||
        !read->stages || read->stored || !settings.range || !settings.range->contains(dpi))
        return fail(PeripheralError::invalidValue);
    // The DPI goes into the active stage, not into the `dpi` property.
    return apply({Bragi::Change::stage(read->stages->active,
                                       Bragi::Sensitivity{static_cast<std::uint32_t>(dpi)})});
}

// Collects the differences between the wanted and the present stages first and writes only after
// all checks here have passed. Live stages are sent as property changes; for a stored profile the
// same changes are turned into ids and values of its properties file.
Status CorsairPeripheral::setDPIStages(const DPIStages& given) {
    if (!corsair_stages::isWellFormed(given)) return fail(PeripheralError::invalidValue);
    // The stages are compared with what the device holds now, read from its files afresh: only
    // that read tells a stage another link or program rewrote from one already as wanted.
    const Hold hold(*this);
    auto read = pointer();
    if (!read) return fail(read.error());
    const PointerSettings& settings = read->settings;
    if (!settings.editable.contains(PointerSetting::activeStage) || !settings.allows(given))
        return fail(PeripheralError::invalidValue);
    // Both profile numbers count from 1. A list made for profile 2 while profile 1 is active would
    // overwrite the wrong stages, so it is answered as stale.
    auto profiles = profileState();
    if (!profiles) return fail(profiles.error());
    if (*profiles && given.profile && *given.profile != (*profiles)->active)
        return fail(PeripheralError::stale);
    // Colors exist only in a stored profile's file; for live stages `stageColors` is never
    // editable, so a list with any color is refused.
    const bool hasColors = std::any_of(given.stages.begin(), given.stages.end(),
                                       [](const auto& stage) { return stage.color.has_value(); });
    if (hasColors && !settings.editable.contains(PointerSetting::stageColors))
        return fail(PeripheralError::invalidValue);
    if (!read->stages || !settings.stages) return fail(PeripheralError::invalidValue);
    const Stages& now = *read->stages;

    std::vector<std::pair<Bragi::Stage, const DPIStages::Stage*>> pairs;
    std::optional<Bragi::Stage> active;
    for (const auto& stage : given.stages) {
        // isWellFormed() has limited the ids to 1 to 5, so the raw stage is 0 to 4; the
        // dereference relies on that check.
        const auto wanted = *Bragi::stageFromRaw(stage.id - 1U);
        pairs.emplace_back(wanted, &stage);
        if (stage.id == given.activeID) active = wanted;
    }
    std::vector<Bragi::Stage> wanted;
    for (const auto& pair : pairs)
        wanted.push_back(pair.first);
    const auto mask = now.mask.enabling(wanted);
    if (!active || !mask) return fail(PeripheralError::invalidValue);
    // Puts the changes in stage order, whatever order the caller listed them in.
    std::sort(pairs.begin(), pairs.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });

    std::vector<Bragi::Change> changes;
    for (const auto& [stage, value] : pairs) {
        // Skipped before the range check, so a stage left at an out-of-range value it already
        // holds does not block changes to the others.
        if (value->dpi == now.values[static_cast<std::size_t>(stage)]) continue;
        if (!settings.range || !settings.range->contains(value->dpi) || value->vertical ||
            !corsair_stages::isWritable(value->dpi))
            return fail(PeripheralError::invalidValue);
        changes.push_back(Bragi::Change::stage(
            stage, Bragi::Sensitivity{static_cast<std::uint32_t>(value->dpi)}));
    }
    // Added after the values and before the active stage, so in the list a stage has its DPI
    // before it is enabled and is enabled before it is made active.
    if (*mask != now.mask) changes.push_back(Bragi::Change::enabledStages(*mask));

    if (!read->stored) {
        if (*active != now.active) changes.push_back(Bragi::Change::activeStage(*active));
        return apply(changes);
    }

    const BragiProfile& stored = *read->stored;
    std::map<std::uint16_t, std::uint32_t> values;
    for (const auto& change : changes) {
        if (change.which() == Bragi::Change::Case::enabledStages) {
            values[corsair_stages::maskID] = change.number();
        } else {
            // Counts on the live stage properties being numbered in a row: the third stage is 2
            // past the first and lands on file id 0x18 + 2 = 0x1A.
            const auto offset = static_cast<std::uint16_t>(change.property()) -
                                static_cast<std::uint16_t>(Bragi::Property::firstStage);
            values[static_cast<std::uint16_t>(corsair_stages::firstStageDPI + offset)] =
                change.number();
        }
    }
    // A stage given without a color adds no entry here, so leaving the color out does not ask for
    // it to be cleared.
    for (const auto& [stage, value] : pairs) {
        if (!value->color) continue;
        const auto& current = settings.stages->stages;
        const auto same = std::find_if(current.begin(), current.end(),
                                       [&](const auto& s) { return s.id == value->id; });
        // The current list has enabled stages only, so a color given for a stage that was off is
        // written even if the file already has it.
        if (same != current.end() && same->color == value->color) continue;
        values[static_cast<std::uint16_t>(corsair_stages::firstStageColor +
                                          static_cast<std::uint16_t>(stage))] =
            corsair_stages::valueOf(*value->color);
    }
    std::optional<Bragi::Change> stage;
    // The active stage is kept apart from `values` because it is a property of the profile and not
    // an entry of the file.
    if (*active != now.active) {
        stage = Bragi::Change::profileStage(stored.index, *active);
        if (!stage) return fail(PeripheralError::invalidValue);
    }
    // The stage alone is one property write; beside a file it is the transaction's last step.
    // Nothing to write: the read just made shows the device holding every stage as given.
    if (values.empty()) return stage ? apply({*stage}) : ok();
    return rewriteProperties(values, stored.index, stage);
}

// Works only on a stored profile, as the hold stage lives in its properties file. DPI and switch
// are written together in one rewrite.
Status CorsairPeripheral::setHoldStage(const HoldStage& hold) {
    if (!corsair_stages::isWritable(hold.dpi)) return fail(PeripheralError::invalidValue);
    const Hold held(*this);
    auto read = pointer();
    if (!read) return fail(read.error());
    const PointerSettings& settings = read->settings;
    if (!settings.editable.contains(PointerSetting::hold) || !read->stages || !read->stored ||
        !settings.range || !settings.range->contains(hold.dpi))
        return fail(PeripheralError::invalidValue);
    // The mask as read (a stored 0 stands for all five stages), only the hold stage's switch
    // changed: writing the switch over a stored 0 would leave no stage enabled.
    const std::uint32_t mask = read->stages->mask.bits;
    // Example with stages 1 to 3 enabled, mask 7: switching hold on stores 0x80000007, switching
    // it off stores 7, whatever bit 31 was before.
    std::map<std::uint16_t, std::uint32_t> values{
        {corsair_stages::holdDPI, static_cast<std::uint32_t>(hold.dpi)},
        {corsair_stages::maskID,
         (hold.isEnabled ? corsair_stages::holdBit : 0U) | (mask & ~corsair_stages::holdBit)},
    };
    // Without a color its id stays out of the map, so no new hold color is asked for.
    if (hold.color) values[corsair_stages::holdColor] = corsair_stages::valueOf(*hold.color);
    return rewriteProperties(values, read->stored->index);
}

// The level is an index from 0 to 2 into `liftOffs`. The reading is made only to learn whether
// lift-off is editable now.
Status CorsairPeripheral::setLiftOff(int level) {
    if (level < 0 || level >= static_cast<int>(corsair_stages::liftOffs.size()))
        return fail(PeripheralError::invalidValue);
    auto read = pointer();
    if (!read) return fail(read.error());
    if (!read->settings.editable.contains(PointerSetting::liftOff))
        return fail(PeripheralError::invalidValue);
    return apply(
        {Bragi::Change::liftOff(corsair_stages::liftOffs[static_cast<std::size_t>(level)])});
}

// Both rate properties are asked of the receiver target. No answer for the current rate means no
// polling setting at all, while a missing maximum only falls back to the default.
Result<std::optional<PollingRate>> CorsairPeripheral::polling() {
    const auto receiver = Bragi::Target::receiver;
    auto current = link_->number(Bragi::Property::pollingRate, receiver, 1);
    if (!current) return fail(current.error());
    if (!*current) return std::optional<PollingRate>{};
    // Checked before the cast, which would otherwise cut a large answer down to a number that
    // might pass for a valid rate.
    const auto rate =
        **current <= 255 ? Bragi::rateFromRaw(static_cast<std::uint32_t>(**current)) : std::nullopt;
    if (!rate) return fail(PeripheralError::invalidResponse);
    auto maximum = link_->number(Bragi::Property::maximumPollingRate, receiver, 1);
    if (!maximum) return fail(maximum.error());
    const std::uint64_t highest = maximum->value_or(corsair_stages::defaultMaximumRate);
    std::vector<int> offered;
    // The cap keeps the dereferenced lookup within raw rates 1 to 7: a maximum of 4 offers four
    // rates, one of 200 offers seven.
    for (std::uint32_t raw = 1; raw <= std::min<std::uint64_t>(highest, 7); ++raw)
        offered.push_back(Bragi::hertz(*Bragi::rateFromRaw(raw)));
    return PollingRate::make(offered, Bragi::hertz(*rate));
}

Result<std::optional<RateState>> CorsairPeripheral::rateState() {
    auto polling = this->polling();
    if (!polling) return fail(polling.error());
    if (!*polling) return std::optional<RateState>{};
    // The row itself is not used; the call comes first because `product_` is dereferenced just
    // below.
    auto known = model();
    if (!known) return fail(known.error());
    bool isEditable = false;
    if (*product_) {
        isEditable = true;
        // Both ends have to report mode 1. A missing answer or another mode on either makes the
        // rate read-only without failing the call.
        for (const auto target : {Bragi::Target::peripheral, Bragi::Target::receiver}) {
            auto mode = link_->number(Bragi::Property::mode, target, 1);
            if (!mode) return fail(mode.error());
            isEditable = isEditable && *mode && **mode == 1;
        }
    }
    return std::optional(RateState{.polling = **polling, .isEditable = isEditable});
}

// A rate must be one the protocol knows and one this device offers. Asking for the present rate
// succeeds without a write.
Status CorsairPeripheral::setPollingRate(PollingRate rate) {
    const auto wanted = Bragi::rateFromHertz(rate.hertz);
    if (!wanted) return fail(PeripheralError::invalidValue);
    auto state = rateState();
    if (!state) return fail(state.error());
    if (!*state || !(*state)->isEditable) return fail(PeripheralError::invalidValue);
    const auto& options = (*state)->polling.options();
    if (std::find(options.begin(), options.end(), rate.hertz) == options.end())
        return fail(PeripheralError::invalidValue);
    if (rate.hertz == (*state)->polling.hertz) return ok();
    return apply({Bragi::Change::pollingRate(*wanted)});
}

}  // namespace cobaltine::corsair

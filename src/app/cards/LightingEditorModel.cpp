/*
 * Works out what the lighting card shows for the selected zone, or for all zones together, and
 * builds the store action for each change. The constructor settles the shown zones, their effect
 * and the options they share; the other methods read these. Effect changes copy the current
 * effect, alter one part and send the whole to all shown zones, so they give none while no effect
 * is known. The static methods turn values into text keys, percentages and allowed values without
 * needing a model.
 */
#include "app/cards/LightingEditorModel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace cobaltine {

// The colours a new effect starts from when no current effect is known to take them from.
const std::vector<RGB> LightingEditorModel::startColors{RGB{255, 0, 0}};

LightingEditorModel::LightingEditorModel(const LightingState& lighting,
                                         std::optional<LightZone> selection,
                                         const std::map<int, LightEffect>& effects,
                                         const SettingLocks& locks)
    : lighting_(lighting), selection_(selection), locks_(locks) {
    // Without a selection every zone is shown. The pointers refer to the caller's zones and are
    // used only within this constructor.
    std::vector<const LightingState::Zone*> shown;
    for (const auto& zone : lighting.zones)
        if (!selection || zone.zone == *selection) shown.push_back(&zone);
    for (const auto* zone : shown)
        zones_.push_back(zone->zone);
    // A selection that matches no zone leaves the model without effect and options; the lookups
    // below need a first zone.
    if (shown.empty()) return;
    // The effect of the first shown zone stands for all of them, even where the others run a
    // different one.
    const auto found = effects.find(shown.front()->zone.id);
    if (found != effects.end()) effect_ = found->second;
    // Keeps the options that every shown zone offers, in the first zone's order. If the first zone
    // has three options and the second only two of these, the two remain.
    for (const auto& option : shown.front()->effects) {
        const bool everywhere = std::all_of(shown.begin() + 1, shown.end(), [&](const auto* z) {
            return std::find(z->effects.begin(), z->effects.end(), option) != z->effects.end();
        });
        if (everywhere) options_.push_back(option);
    }
}

std::optional<EffectOption> LightingEditorModel::option() const {
    if (!effect_) return std::nullopt;
    // Matched by kind alone: where several options have the effect's kind, the first one describes
    // its parameters.
    for (const auto& option : options_)
        if (option.kind() == effect_->kind) return option;
    return std::nullopt;
}

// Empty when there is nothing to select: fewer than two zones, or linked ones. Otherwise an entry
// for all zones comes first, so three zones give four entries. The names are matched to the zones
// by index.
std::vector<LightingEditorModel::ZoneEntry> LightingEditorModel::selector() const {
    if (lighting_.zones.size() < 2 || lighting_.isLinked) return {};
    std::vector<ZoneEntry> entries{{std::nullopt, std::nullopt}};
    const auto names = lighting_.names();
    for (std::size_t i = 0; i < lighting_.zones.size(); ++i)
        entries.push_back({lighting_.zones[i].zone, names.at(i)});
    return entries;
}

StoreAction LightingEditorModel::set(const LightEffect& effect) const {
    return StoreAction::SetEffect{effect, zones_};
}

// Current colours are handed on to the new effect, so that switching effects can keep them.
StoreAction LightingEditorModel::choose(const EffectOption& option,
                                        std::span<const RGB> palette) const {
    const std::vector<RGB>& keeping = effect_ ? effect_->colors : startColors;
    return set(option.initial(keeping, std::vector<RGB>(palette.begin(), palette.end())));
}

std::optional<StoreAction> LightingEditorModel::chooseSpeed(int index) const {
    if (!effect_) return std::nullopt;
    LightEffect next = *effect_;
    next.speed = index;
    return set(next);
}

// Packs two flags into a number from 0 to 3: reversed adds 1, vertical adds 2. It is the index of
// the arrow in `directions`, so both orders must stay the same.
std::optional<int> LightingEditorModel::direction() const {
    if (!effect_) return std::nullopt;
    return (effect_->isVertical ? 2 : 0) + (effect_->isReversed ? 1 : 0);
}

std::optional<StoreAction> LightingEditorModel::chooseDirection(int direction) const {
    if (!effect_) return std::nullopt;
    LightEffect next = *effect_;
    // Undoes the packing of `direction`: 3 is odd and above 1, so reversed and vertical; 2 is
    // vertical only.
    next.isReversed = direction % 2 == 1;
    next.isVertical = direction > 1;
    return set(next);
}

std::optional<StoreAction> LightingEditorModel::choosePalette(EffectPalette palette,
                                                              std::span<const RGB> colors) const {
    if (!effect_) return std::nullopt;
    LightEffect next = *effect_;
    // A palette without a colour count is the random one and gets an empty colour list. Otherwise
    // the current colours are kept as far as they fit and filled up from `colors`.
    const auto count = palette.colorCount();
    next.colors =
        count ? LightingEditorModel::colors(*count, effect_->colors, colors) : std::vector<RGB>{};
    return set(next);
}

// A swatch may outlast the colour it was made for, so an index beyond the current colours gives
// none.
std::optional<StoreAction> LightingEditorModel::chooseColor(std::size_t index, RGB color) const {
    if (!effect_ || index >= effect_->colors.size()) return std::nullopt;
    LightEffect next = *effect_;
    next.colors[index] = color;
    return set(next);
}

std::vector<BrightnessRow> LightingEditorModel::brightnessRows() const {
    return lighting_.brightnessRows(selection_);
}

int LightingEditorModel::working(const Adjustable& brightness, std::optional<double> draft) {
    return draft ? allowedNearest(brightness, *draft) : brightness.value;
}

// The share of the upper bound, rounded; the lower bound plays no part. With an upper bound of
// 255, a value of 128 gives 50.2 and so 50. The divisor is at least 1, so an upper bound of 0 does
// not divide by zero.
int LightingEditorModel::percent(int value, const ClosedRange& bounds) {
    const double divisor = bounds.upper > 1 ? bounds.upper : 1;
    return static_cast<int>(std::lround(value * 100.0 / divisor));
}

StoreAction LightingEditorModel::commitBrightness(const BrightnessRow& row, double draft) {
    return StoreAction::SetBrightness{allowedNearest(row.brightness, draft), row.zones};
}

// The action carries timeout and effect together, so each of the two idle setters fills in the
// part it does not change from `idle`.
StoreAction LightingEditorModel::setIdleTimeout(const LightIdle& idle, int seconds) {
    return StoreAction::SetLightIdle{seconds, idle.effect};
}

StoreAction LightingEditorModel::setIdleEffect(const LightIdle& idle, LightEffect::Kind kind) {
    return StoreAction::SetLightIdle{idle.timeout.value, kind};
}

std::optional<std::string> LightingEditorModel::idleKey(const LightIdle& idle, int seconds) {
    if (idle.never && *idle.never == seconds) return "lighting.idle.never";
    return std::nullopt;
}

std::string LightingEditorModel::zoneKey(const ZoneName& name) {
    if (const auto* place = std::get_if<LightZone::Place>(&name.name))
        return "zone." + std::string(toText(*place));
    return "zone.numbered";
}

std::string LightingEditorModel::effectKey(LightEffect::Kind kind) {
    return "effect." + std::string(toText(kind));
}

// One numbered speed is enough to treat the whole option as numbered.
bool LightingEditorModel::isNumbered(const EffectOption& option) {
    return std::any_of(option.speeds().begin(), option.speeds().end(),
                       [](const EffectSpeed& s) { return s.number().has_value(); });
}

std::string LightingEditorModel::paceKey(const EffectOption& option) {
    return option.pace() == EffectPace::duration ? "effect.duration" : "effect.speed";
}

std::optional<std::string> LightingEditorModel::speedKey(const EffectSpeed& speed) {
    switch (speed.kind()) {
        case EffectSpeed::Case::numbered:
            return std::nullopt;
        case EffectSpeed::Case::slow:
            return "speed.slow";
        case EffectSpeed::Case::medium:
            return "speed.medium";
        case EffectSpeed::Case::fast:
            return "speed.fast";
        case EffectSpeed::Case::short_:
            return "duration.short";
        // A moderate duration has no text of its own: it reads as a medium one.
        case EffectSpeed::Case::moderate:
            return "duration.medium";
        case EffectSpeed::Case::long_:
            return "duration.long";
    }
    return std::nullopt;
}

std::optional<std::string> LightingEditorModel::paletteKey(const EffectPalette& palette) {
    const auto count = palette.colorCount();
    if (!count) return "effect.colors.random";
    if (*count == 1) return "effect.colors.one";
    if (*count == 2) return "effect.colors.two";
    // Any other count has no text; the caller shows the number itself.
    return std::nullopt;
}

std::vector<std::string> LightingEditorModel::directions(const EffectOption& option) {
    std::vector<std::string> arrows;
    if (option.kind() == LightEffect::Kind::spiralRainbow)
        arrows = {"\u21bb", "\u21ba"};
    else
        arrows = {"\u2192", "\u2190"};
    // The vertical arrows are added last, so the horizontal ones keep the indexes 0 and 1 with or
    // without an axis.
    if (option.hasAxis()) {
        arrows.emplace_back("\u2193");
        arrows.emplace_back("\u2191");
    }
    return arrows;
}

// Current colours come first, then the palette's colours that are not among them, cut to `count`.
// With a count of 2, red as current and a palette of red, green and blue, the result is red and
// green. If both together hold too few colours, the list is shorter than `count`.
std::vector<RGB> LightingEditorModel::colors(int count, const std::vector<RGB>& current,
                                             std::span<const RGB> palette) {
    std::vector<RGB> list = current;
    for (const RGB& color : palette)
        if (std::find(current.begin(), current.end(), color) == current.end())
            list.push_back(color);
    // A negative count would become a huge size in the cast below and leave the list uncut.
    if (count < 0) count = 0;
    if (list.size() > static_cast<std::size_t>(count)) list.resize(static_cast<std::size_t>(count));
    return list;
}

int LightingEditorModel::allowedNearest(const Adjustable& value, double request) {
    const int nearest = value.nearest(request);
    if (value.accepts(nearest)) return nearest;
    // Only a range snaps to a value it does not allow: its upper bound, off the step grid. The
    // grid's last value below that bound is then the nearest allowed one (the list of values is
    // not walked: a range may hold millions of them).
    const auto* range = std::get_if<Adjustable::Range>(&value.allowed);
    if (range == nullptr || range->range.isEmpty()) return nearest;
    const std::int64_t lower = range->range.lower;
    // Computed in 64 bits, as the distance between two int bounds can exceed an int.
    const std::int64_t span = std::int64_t{range->range.upper} - lower;
    // Integer division drops the part step at the end: from 0 to 100 in steps of 30, 100 / 30 is
    // 3, which gives 90.
    return static_cast<int>(lower + span / range->step * range->step);
}

}  // namespace cobaltine

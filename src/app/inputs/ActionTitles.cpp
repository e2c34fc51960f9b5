/*
 * Turns an input action into text for the input editor, either a full localized title or a short
 * legend for a key cap. Both inputTitle and inputLegend switch on the action's kind, read the
 * parameter that belongs to that kind, and then build a localization key or pick a glyph. Layers
 * and profiles are shown by their ordinal in the given layout rather than by raw set id, so the
 * same action can read differently under another layout. capLegend sits on top of inputLegend and
 * decides which action, if any, a cap shows. Nothing is kept between calls except the two constant
 * glyph tables.
 */
#include "app/inputs/ActionTitles.h"

#include <fmt/format.h>

#include <map>

#include "app/inputs/KeyNames.h"
#include "peripherals/input/ConsumerUsage.h"

namespace cobaltine {

namespace {

using ActionKind = InputAction::Kind;
constexpr std::string_view otherLegend = "\u2726";

std::string scrollTitleKey(ScrollDirection direction) {
    switch (direction) {
        case ScrollDirection::up:
            return "action.mouse.scrollUp";
        case ScrollDirection::down:
            return "action.mouse.scrollDown";
        case ScrollDirection::left:
            return "action.tiltLeft";
        case ScrollDirection::right:
            return "action.tiltRight";
    }
    // Reached only by a value that is none of the enumerators; the caller then looks up an empty
    // key.
    return {};
}

std::string_view scrollArrow(ScrollDirection direction) {
    switch (direction) {
        case ScrollDirection::up:
            return "\u2191";
        case ScrollDirection::down:
            return "\u2193";
        case ScrollDirection::left:
            return "\u2190";
        case ScrollDirection::right:
            return "\u2192";
    }
    return {};
}

// Searches the enumerators one by one, so adding a usage to ConsumerUsage makes inputTitle look
// for an "action.media.<decimal code>" text, which the tables must then have.
bool isKnownConsumerUsage(std::uint16_t code) {
    for (ConsumerUsage usage : allCases<ConsumerUsage>())
        if (std::uint16_t(usage) == code) return true;
    return false;
}

// Built once, on the first call, and returned by reference. The views point at string literals, so
// they stay valid for the whole run.
const std::map<std::uint16_t, std::string_view>& mediaSymbols() {
    static const std::map<std::uint16_t, std::string_view> table{
        {std::uint16_t(ConsumerUsage::playPause), "\u23EF"},
        {std::uint16_t(ConsumerUsage::next), "\u23ED"},
        {std::uint16_t(ConsumerUsage::previous), "\u23EE"},
        {std::uint16_t(ConsumerUsage::volumeUp), "\U0001F50A"},
        {std::uint16_t(ConsumerUsage::volumeDown), "\U0001F509"},
        {std::uint16_t(ConsumerUsage::mute), "\U0001F507"},
        {std::uint16_t(ConsumerUsage::brightnessUp), "\u2600+"},
        {std::uint16_t(ConsumerUsage::brightnessDown), "\u2600\u2212"},
    };
    return table;
}

// Functions left out of this table are drawn with otherLegend. The right-hand Option and Command
// keys carry a trailing triangle, which tells them from their left-hand twins.
const std::map<KeyFunction, std::string_view>& namedLegends() {
    static const std::map<KeyFunction, std::string_view> table{
        {KeyFunction::fn, "Fn"},
        {KeyFunction::bluetooth1, "BT1"},
        {KeyFunction::bluetooth2, "BT2"},
        {KeyFunction::bluetooth3, "BT3"},
        {KeyFunction::leftOption, "\u2325"},
        {KeyFunction::rightOption, "\u2325 \u25B8"},
        {KeyFunction::leftCommand, "\u2318"},
        {KeyFunction::rightCommand, "\u2318 \u25B8"},
        {KeyFunction::macScreenLock, "\U0001F512"},
        {KeyFunction::winLock, "\U0001F512"},
        {KeyFunction::batteryLevel, "\U0001F50B"},
    };
    return table;
}

// The title of a set-based action: its key with the set's ordinal, or "action.unknown" with the
// set id when the layout has no such set.
std::string setTitle(std::string_view key, int set, const InputLayout& layout,
                     const Localizer& localizer) {
    // The ordinal is what the user sees: a set with id 7 that the layout counts as its second
    // gives the text with 2, while an id the layout lacks gives "action.unknown" with 7.
    if (const auto ordinal = layout.ordinalOf(set)) return localizer(key, *ordinal);
    return localizer("action.unknown", std::to_string(set));
}

}  // namespace

std::string inputTitle(const InputAction& action, const InputLayout& layout,
                       const Localizer& localizer, const StageDPI& stageDPI) {
    // These two are read before the kind is known and dereferenced only in the cases that use
    // them. The cases do not check their parameter, so an action must hold the type its kind calls
    // for.
    const auto number = action.parameter<int>();
    const auto keystroke = action.parameter<InputAction::Keystroke>();
    switch (action.kind()) {
        case ActionKind::disabled:
            return localizer("action.disabled");
        case ActionKind::transparent:
            return localizer("input.kind.inherited");
        case ActionKind::native:
            return localizer("action.firmwareDefault");
        case ActionKind::mouse:
            // The enumerator's text becomes part of the key, so renaming it in toText also needs
            // the matching entry renamed in the localization tables. The device, named, wheel and
            // system cases below depend on their texts in the same way.
            return localizer("action.mouse." +
                             std::string(toText(*action.parameter<MouseButton>())));
        case ActionKind::scroll:
            return localizer(scrollTitleKey(*action.parameter<ScrollDirection>()));
        case ActionKind::device: {
            const DeviceAction device = *action.parameter<DeviceAction>();
            // Profile cycling has a key that does not follow the "action.<text>" pattern, so it
            // must be caught before the general lookup.
            if (device == DeviceAction::profileCycle) return localizer("action.profile");
            return localizer("action." + std::string(toText(device)));
        }
        case ActionKind::key:
            // Usage 0 asks keyLegend for the modifiers alone; the key itself follows as a title,
            // which may be a word where a cap would show a glyph.
            return localizer("action.key", keyLegend(keystroke->modifiers, 0, localizer) +
                                               keyTitle(keystroke->usage, localizer));
        case ActionKind::media: {
            const std::uint16_t code = *action.parameter<std::uint16_t>();
            // The key holds the code in decimal while the fallback shows it in hexadecimal: code
            // 0x00E9 looks up "action.media.233" when it is an enumerator, and otherwise is shown
            // as 0x00E9 in the "other" text.
            if (isKnownConsumerUsage(code))
                return localizer("action.media." + std::to_string(code));
            return localizer("action.media.other", fmt::format("0x{:04X}", code));
        }
        case ActionKind::holdTap:
            return localizer("input.holdTap", keyLegend(keystroke->modifiers, 0, localizer),
                             keyTitle(keystroke->usage, localizer));
        case ActionKind::layerHold:
            return setTitle("input.layerHold", *number, layout, localizer);
        case ActionKind::layerToggle:
            return setTitle("input.layerToggle", *number, layout, localizer);
        case ActionKind::layerSwitch:
            return setTitle("input.layerSwitch", *number, layout, localizer);
        case ActionKind::named:
            return localizer("input.named." +
                             std::string(toText(*action.parameter<KeyFunction>())));
        case ActionKind::macro:
            return localizer("action.macro", *number);
        case ActionKind::profile:
            return setTitle("action.profileSelect", *number, layout, localizer);
        case ActionKind::dpiHeld:
            return localizer("action.dpiHeld", *number);
        case ActionKind::dpiStageHeld:
            // The callback may be empty, as it is by default, and calling an empty std::function
            // throws, hence the test first. Stage 2 with a known 1600 gives the text with both
            // numbers; without a DPI it names the stage alone.
            if (const auto dpi = stageDPI ? stageDPI(*number) : std::nullopt)
                return localizer("action.dpiStageHeld.known", *number, *dpi);
            return localizer("action.dpiStageHeld", *number);
        case ActionKind::wheelHeld:
            return localizer("action.wheelHeld." +
                             std::string(toText(*action.parameter<WheelRole>())));
        case ActionKind::systemControl:
            return localizer("action.system." +
                             std::string(toText(*action.parameter<SystemControl>())));
        case ActionKind::vendor:
            return vendorTitle(action.parameter<InputAction::Vendor>()->label, localizer);
    }
    return {};
}

std::string vendorTitle(const std::string& label, const Localizer& localizer) {
    const std::string key = "action.vendor." + label;
    // hasText is optional in a Localizer. Without it there is no telling whether the key exists,
    // so the label is shown through "action.unknown".
    if (localizer.hasText && localizer.hasText(key)) return localizer(key);
    return localizer("action.unknown", label);
}

std::string inputLegend(const InputAction& action, const InputLayout& layout,
                        const Localizer& localizer) {
    const auto keystroke = action.parameter<InputAction::Keystroke>();
    switch (action.kind()) {
        // A disabled input leaves its cap blank, unlike an action without a glyph, which gets
        // otherLegend.
        case ActionKind::disabled:
            return {};
        case ActionKind::transparent:
            return "\u25BD";
        case ActionKind::mouse:
            return "\u25CF";
        case ActionKind::scroll:
            return std::string(scrollArrow(*action.parameter<ScrollDirection>()));
        case ActionKind::key:
            return keyLegend(keystroke->modifiers, keystroke->usage, localizer);
        case ActionKind::media: {
            const auto& symbols = mediaSymbols();
            // A code missing from the table, known usage or not, falls back to a music note.
            const auto found = symbols.find(*action.parameter<std::uint16_t>());
            return std::string(found == symbols.end() ? "\u266A" : found->second);
        }
        case ActionKind::holdTap:
            // Hold and tap are split by a slash: the modifiers sent while held come first, then
            // the key sent on a tap.
            return keyLegend(keystroke->modifiers, 0, localizer) + "/" +
                   keyCap(keystroke->usage, localizer);
        case ActionKind::layerHold:
        case ActionKind::layerToggle:
        case ActionKind::layerSwitch:
            // The three layer kinds share one legend, so a cap does not tell holding from toggling
            // or switching; the set with ordinal 2 reads "Fn2" for each of them.
            if (const auto ordinal = layout.ordinalOf(*action.parameter<int>()))
                return "Fn" + std::to_string(*ordinal);
            return std::string(otherLegend);
        case ActionKind::named: {
            const auto& legends = namedLegends();
            const auto found = legends.find(*action.parameter<KeyFunction>());
            return std::string(found == legends.end() ? otherLegend : found->second);
        }
        // Covers native, device, macro, profile, DPI, wheel, system and vendor actions. A kind
        // added later also ends up here silently, so give it a case if it deserves its own glyph.
        default:
            return std::string(otherLegend);
    }
}

std::string capLegend(int slot, const std::optional<InputAction>& showing,
                      const InputLayout& layout, const Localizer& localizer) {
    // The drawing's entries win over the shown action, so a slot listed in either map keeps its
    // legend when its binding changes. A fixed legend is returned even if its text is empty.
    if (const auto& arrangement = layout.arrangement()) {
        if (const auto legend = arrangement->legends.find(slot);
            legend != arrangement->legends.end())
            return legend->second;
        if (const auto cap = arrangement->caps.find(slot); cap != arrangement->caps.end())
            return inputLegend(cap->second, layout, localizer);
    }
    // Reached without an arrangement, or for a slot that neither map lists.
    return showing ? inputLegend(*showing, layout, localizer) : std::string();
}

}  // namespace cobaltine

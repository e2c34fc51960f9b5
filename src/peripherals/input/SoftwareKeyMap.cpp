/*
 * Turns a keyboard drawing and the stored assignments into what the editor shows and what the
 * system is told to remap. Two steps carry it: a slot is looked up among the caps or the
 * assignments, and the action found is reduced to one 64-bit usage, or to none. layout locks the
 * slots whose cap has no usage, and remaps skips them by the same test. Apart from two constant
 * lists, nothing is kept between calls.
 */
#include "peripherals/input/SoftwareKeyMap.h"

#include "peripherals/input/ConsumerUsage.h"

namespace cobaltine::SoftwareKeyMap {
namespace {

std::optional<InputAction> lookUp(const std::map<int, InputAction>& actions, int slot) {
    const auto it = actions.find(slot);
    return it == actions.end() ? std::nullopt : std::optional<InputAction>(it->second);
}

}  // namespace

const std::vector<std::uint8_t>& keys() {
    // Built on the first call, which the language makes thread-safe, and never changed afterwards,
    // so the returned reference stays valid for callers.
    static const std::vector<std::uint8_t> list = [] {
        std::vector<std::uint8_t> k = InputLayout::commonKeys();
        k.push_back(0x32);
        k.push_back(0x64);
        for (int u = 0xE0; u <= 0xE7; ++u)
            k.push_back(static_cast<std::uint8_t>(u));
        return k;
    }();
    return list;
}

const std::vector<InputAction>& choices() {
    static const std::vector<InputAction> list = [] {
        std::vector<InputAction> c;
        for (ConsumerUsage u : consumerPlayback)
            c.push_back(InputAction::media(rawValue(u)));
        for (ConsumerUsage u : consumerScreen)
            c.push_back(InputAction::media(rawValue(u)));
        return c;
    }();
    return list;
}

std::optional<std::uint64_t> usage(const std::optional<InputAction>& action) {
    if (!action) return std::nullopt;
    // The kind is checked first because the parameter is dereferenced unchecked. The page goes in
    // the upper 32 bits: key 0x04 without modifiers gives 0x700000004.
    if (action->kind() == InputAction::Kind::media)
        return (consumerPage << 32) + *action->parameter<std::uint16_t>();
    if (action->kind() == InputAction::Kind::key) {
        const auto stroke = *action->parameter<InputAction::Keystroke>();
        // The system mapping swaps one usage for another; it cannot add modifiers.
        if (stroke.modifiers == 0) return (keyboardPage << 32) + stroke.usage;
    }
    return std::nullopt;
}

InputLayout layout(const KeyboardArrangement& arrangement) {
    InputLayout::Fields f;
    f.sets = {InputSet{set, InputSet::Kind::profile, 1, std::nullopt, std::nullopt}};
    f.activeSet = set;
    f.arrangement = arrangement;
    f.slots = arrangement.slots();
    f.editable = {InputAction::Kind::key, InputAction::Kind::media};
    // A key that sends no usage of its own has nothing the system could remap.
    for (int slot : f.slots)
        if (!usage(lookUp(arrangement.caps, slot))) f.locked.insert(slot);
    f.choices = choices();
    f.keys = keys();
    f.modifier = std::nullopt;
    f.isAccessible = true;
    f.isSoftware = true;
    f.allowsModifiers = false;
    return InputLayout(std::move(f));
}

InputTable table(const KeyboardArrangement& arrangement,
                 const std::map<int, InputAction>& assigned) {
    InputTable result{set, {}};
    for (int slot : arrangement.slots()) {
        std::optional<InputAction> action = lookUp(assigned, slot);
        // The cap comes second, so a stored assignment hides it; assignments for slots outside the
        // drawing are never reached.
        if (!action) action = lookUp(arrangement.caps, slot);
        result.entries.push_back(InputEntry{slot, action.value_or(InputAction::native())});
    }
    return result;
}

std::vector<KeyRemap> remaps(const KeyboardArrangement& arrangement,
                             const std::map<int, InputAction>& assigned) {
    std::vector<KeyRemap> result;
    for (int slot : arrangement.slots()) {
        const auto own = usage(lookUp(arrangement.caps, slot));
        const auto target = usage(lookUp(assigned, slot));
        // Only a real change is handed on: cap 0x39 assigned key 0xE0 gives 0x700000039 to
        // 0x7000000E0, while a keystroke with modifiers has no usage and is dropped here.
        if (!own || !target || *own == *target) continue;
        result.push_back(KeyRemap{*own, *target});
    }
    return result;
}

}  // namespace cobaltine::SoftwareKeyMap

/*
 * Converts a Kone Pro Air button between an InputAction and its stored form, a function code plus
 * a three-byte entry. action decodes through koneKnownAction, and what that does not recognise
 * becomes a vendor action that keeps the raw bytes. binding encodes with the same tables, so one
 * row serves both directions. The default and layer codes stay outside the tables because their
 * meaning depends on the slot, the profile or the layer.
 */
#include "turtle_beach_device/protocol/KoneButton.h"

#include <algorithm>

#include "peripherals/RawValue.h"
#include "peripherals/device/ClosedRange.h"
#include "peripherals/input/ConsumerUsage.h"
#include "peripherals/input/InputCatalog.h"
#include "turtle_beach_device/protocol/VendorLabel.h"

namespace cobaltine::turtlebeach::Kone {

namespace {

constexpr std::uint8_t koneDefaultCode = 0xFF;
constexpr std::uint8_t koneLayerCode = 0x45;
// Under this function code the meaning lies in the entry, whose first byte is one of the four
// types that follow.
constexpr std::uint8_t koneEntryCode = 0x40;
constexpr std::uint8_t koneEntryPointer = 0x00;
constexpr std::uint8_t koneEntryKey = 0x01;
constexpr std::uint8_t koneEntryMedia = 0x02;
constexpr std::uint8_t koneEntryHeldDPI = 0x0C;
// The second byte of a pointer entry. It has no row in pointer(), so decoding, encoding and
// choices each handle it separately.
constexpr std::uint8_t koneDoubleClick = 0x06;
// The input set of a profile's layer is its number plus this.
constexpr int koneLayerSetOffset = 16;
constexpr ClosedRange koneHeldDPIs{100, 19000};

// Used in both directions, so a held DPI that decodes can also be encoded. The value must be a
// multiple of 50 because the entry counts steps of 50.
bool isHeldDPI(int dpi) {
    return koneHeldDPIs.contains(dpi) && dpi % 50 == 0;
}

std::optional<InputAction> koneListed(const std::vector<std::pair<std::uint8_t, InputAction>>& rows,
                                      std::uint8_t code) {
    for (const auto& [listed, action] : rows)
        if (listed == code) return action;
    return std::nullopt;
}

// The reverse of koneListed. It compares whole actions, not just kinds, so dpiHeld(200) finds its
// preset code while dpiHeld(800) finds none.
std::optional<std::uint8_t> koneCodeOf(
    const std::vector<std::pair<std::uint8_t, InputAction>>& rows, const InputAction& action) {
    for (const auto& [code, listed] : rows)
        if (listed == action) return code;
    return std::nullopt;
}

// Gives nothing for an entry it cannot fully explain, so that action keeps the bytes instead of
// losing the part that did not fit.
std::optional<InputAction> koneEntryAction(ByteView entry) {
    if (entry.size() != 3) return std::nullopt;
    const std::uint8_t a = entry[1];
    const std::uint8_t b = entry[2];
    switch (entry[0]) {
        case koneEntryHeldDPI:
            // The step count is little-endian: 0C 7C 01 gives 0x017C, or 380 steps, which is 19000
            // DPI.
            if (const int dpi = (a | b << 8) * 50; isHeldDPI(dpi)) return InputAction::dpiHeld(dpi);
            return std::nullopt;
        case koneEntryMedia:
            return InputAction::media(static_cast<std::uint16_t>(a | b << 8));
        case koneEntryKey:
            // The modifiers come before the key usage. binding applies the same limits: a usage
            // other than 0 and modifiers of at most 15.
            if (b != 0 && a <= 15) return InputAction::key(a, b);
            return std::nullopt;
        case koneEntryPointer:
            // Pointer entries leave the third byte at zero, and binding writes it that way.
            if (b != 0) return std::nullopt;
            if (a == koneDoubleClick) return InputAction::device(DeviceAction::doubleClick);
            return koneListed(Button::pointer(), a);
        default:
            return std::nullopt;
    }
}

std::optional<InputAction> koneKnownAction(std::uint8_t code, ByteView entry, int slot, int profile,
                                           bool isLayer) {
    // The default code says nothing about the action itself. On the layer it means transparent for
    // every slot; on the base half it stands for the slot's entry in defaults(), such as a left
    // click for slot 0.
    if (code == koneDefaultCode) {
        if (isLayer) return InputAction::transparent();
        const auto& defaults = Button::defaults();
        if (slot >= 0 && static_cast<std::size_t>(slot) < defaults.size()) return defaults[slot];
        return std::nullopt;
    }
    if (code == koneLayerCode) {
        // The layer belongs to the profile that holds the button: profile 1 gives input set 17.
        // binding accepts only this same number.
        if (profile >= 1) return InputAction::layerHold(profile + koneLayerSetOffset);
        return std::nullopt;
    }
    if (auto action = koneListed(Button::functions(), code)) return action;
    if (auto action = koneListed(Button::heldPresets(), code)) return action;
    // The entry counts only under code 0x40; the codes above are decoded without looking at it.
    if (code == koneEntryCode) return koneEntryAction(entry);
    return std::nullopt;
}

Button::Binding koneEntryBinding(std::uint8_t type, std::uint8_t a, std::uint8_t b) {
    return Button::Binding{koneEntryCode, Button::Entry{type, a, b}};
}

}  // namespace

// Function codes that need no entry. The row order is also the order in which choices offers them.
const std::vector<std::pair<std::uint8_t, InputAction>>& Button::functions() {
    static const std::vector<std::pair<std::uint8_t, InputAction>> table{
        {0x00, InputAction::disabled()},
        {0x41, InputAction::device(DeviceAction::profileCycle)},
        {0x42, InputAction::device(DeviceAction::dpiCycle)},
        {0x52, InputAction::device(DeviceAction::dpiUp)},
        {0x53, InputAction::device(DeviceAction::dpiDown)},
        {0x46, InputAction::device(DeviceAction::profileNext)},
        {0x47, InputAction::device(DeviceAction::profilePrevious)},
        {0x48, InputAction::profile(1)},
        {0x49, InputAction::profile(2)},
        {0x4A, InputAction::profile(3)},
        {0x4E, InputAction::wheelHeld(WheelRole::dpi)},
        {0x4F, InputAction::wheelHeld(WheelRole::volume)},
    };
    return table;
}

// These codes are the second byte of a pointer entry, not function codes: a left click is stored
// as 0x40 with the entry 00 01 00.
const std::vector<std::pair<std::uint8_t, InputAction>>& Button::pointer() {
    static const std::vector<std::pair<std::uint8_t, InputAction>> table{
        {0x01, InputAction::mouse(MouseButton::left)},
        {0x02, InputAction::mouse(MouseButton::right)},
        {0x03, InputAction::mouse(MouseButton::middle)},
        {0x04, InputAction::mouse(MouseButton::back)},
        {0x05, InputAction::mouse(MouseButton::forward)},
        {0x07, InputAction::scroll(ScrollDirection::up)},
        {0x08, InputAction::scroll(ScrollDirection::down)},
    };
    return table;
}

// Held DPIs with a function code of their own. They are not part of choices, but decoding and
// binding both look them up.
const std::vector<std::pair<std::uint8_t, InputAction>>& Button::heldPresets() {
    static const std::vector<std::pair<std::uint8_t, InputAction>> table{
        {0x54, InputAction::dpiHeld(200)},
        {0x56, InputAction::dpiHeld(900)},
    };
    return table;
}

// The index is the slot number, so the order must not change. A default code in a slot beyond
// these eight has no known action on the base half.
const std::vector<InputAction>& Button::defaults() {
    static const std::vector<InputAction> table{
        InputAction::mouse(MouseButton::left),    InputAction::mouse(MouseButton::right),
        InputAction::mouse(MouseButton::middle),  InputAction::mouse(MouseButton::back),
        InputAction::mouse(MouseButton::forward), InputAction::device(DeviceAction::profileCycle),
        InputAction::scroll(ScrollDirection::up), InputAction::scroll(ScrollDirection::down),
    };
    return table;
}

const std::set<InputAction::Kind>& Button::editable() {
    using K = InputAction::Kind;
    static const std::set<K> kinds{K::disabled, K::mouse,     K::scroll,  K::device,  K::key,
                                   K::media,    K::layerHold, K::profile, K::dpiHeld, K::wheelHeld};
    return kinds;
}

const std::vector<InputAction>& Button::choices() {
    static const std::vector<InputAction> list = [] {
        std::vector<InputAction> actions;
        for (const auto& [code, action] : functions())
            actions.push_back(action);
        for (const auto& [code, action] : pointer())
            actions.push_back(action);
        actions.push_back(InputAction::device(DeviceAction::doubleClick));
        return actions;
    }();
    return list;
}

// Groups the actions by how well they are supported, each group with its own source. The playback
// keys are collected first and then left out of the remaining media keys, so no media key appears
// under both sources.
const ProvenActions& Button::proven() {
    static const ProvenActions actions = [] {
        std::vector<InputAction> playback;
        for (const ConsumerUsage usage : consumerPlayback)
            playback.push_back(InputAction::media(rawValue(usage)));
        std::vector<InputAction> otherMedia;
        for (const InputAction& media : InputCatalog::media())
            if (std::find(playback.begin(), playback.end(), media) == playback.end())
                otherMedia.push_back(media);
        using K = InputAction::Kind;
        return ProvenActions::joining({
            ProvenActions(playback, {K::key},
                          Provenance::hardware("keys and playback keys tried on a Kone Pro Air")),
            ProvenActions(
                choices(), {K::layerHold, K::dpiHeld},
                Provenance::thirdParty(
                    "the button functions of the vendor's tool, as others documented them")),
            ProvenActions(otherMedia, {},
                          Provenance::thirdParty(
                              "media keys the entry format carries, not tried on a device")),
        });
    }();
    return actions;
}

InputAction Button::action(std::uint8_t code, ByteView entry, int slot, int profile, bool isLayer) {
    if (auto known = koneKnownAction(code, entry, slot, profile, isLayer)) return *known;
    // The code goes in front of the entry, so a three-byte entry gives four bytes, the exact size
    // binding needs to write a vendor action back unchanged.
    Bytes data{code};
    data.insert(data.end(), entry.begin(), entry.end());
    return InputAction::vendor(vendorLabel(data, HexDigits::lower), data);
}

std::optional<Button::Binding> Button::binding(const InputAction& action, int profile) {
    using K = InputAction::Kind;
    // Only the layer of the given profile can be stored, since the code carries no number. A hold
    // of another set matches nothing further down and gets no binding.
    if (action.kind() == K::layerHold && profile >= 1 &&
        action.parameter<int>() == profile + koneLayerSetOffset)
        return Binding{koneLayerCode, std::nullopt};
    // The tables are searched before the switch on the kind, so the mouse, scroll and device kinds
    // need no case there: one without a row ends in the default.
    if (auto code = koneCodeOf(functions(), action)) return Binding{*code, std::nullopt};
    if (auto code = koneCodeOf(pointer(), action))
        return koneEntryBinding(koneEntryPointer, *code, 0x00);
    if (action == InputAction::device(DeviceAction::doubleClick))
        return koneEntryBinding(koneEntryPointer, koneDoubleClick, 0x00);

    switch (action.kind()) {
        case K::key: {
            // The parameter is dereferenced without a check, relying on the kind to determine its
            // type; the other cases do the same.
            const auto stroke = *action.parameter<InputAction::Keystroke>();
            if (stroke.usage == 0 || stroke.modifiers > 15) return std::nullopt;
            return koneEntryBinding(koneEntryKey, stroke.modifiers, stroke.usage);
        }
        case K::media: {
            const auto usage = *action.parameter<std::uint16_t>();
            if (usage == 0) return std::nullopt;
            // The low byte goes first: usage 0x00E9 becomes the entry 02 E9 00.
            return koneEntryBinding(koneEntryMedia, static_cast<std::uint8_t>(usage & 0xFF),
                                    static_cast<std::uint8_t>(usage >> 8));
        }
        case K::dpiHeld: {
            // A preset code wins over an entry: 900 DPI is stored as 0x56 alone, while 800 DPI
            // becomes 16 steps and the entry 0C 10 00.
            if (auto code = koneCodeOf(heldPresets(), action)) return Binding{*code, std::nullopt};
            const int dpi = *action.parameter<int>();
            if (!isHeldDPI(dpi)) return std::nullopt;
            const int steps = dpi / 50;
            return koneEntryBinding(koneEntryHeldDPI, static_cast<std::uint8_t>(steps & 0xFF),
                                    static_cast<std::uint8_t>(steps >> 8));
        }
        case K::vendor: {
            const Bytes& data = std::get<InputAction::Vendor>(action.parameter()).data;
            // One code byte and three entry bytes are needed; other lengths cannot be split into a
            // binding.
            if (data.size() != 4) return std::nullopt;
            return Binding{data[0], Entry{data[1], data[2], data[3]}};
        }
        default:
            return std::nullopt;
    }
}

}  // namespace cobaltine::turtlebeach::Kone

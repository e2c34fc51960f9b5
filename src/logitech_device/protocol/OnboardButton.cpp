/*
 * Translates 4-byte button bindings to input actions and back, and derives slot names from factory
 * bindings. Decoding picks the form from byte 0 and falls back to a vendor action that holds the
 * bytes. Encoding first looks for a binding of the device that already decodes to the wanted
 * action, and only then builds one itself. Both directions and the list of choices read the same
 * mask and special-function tables, so a changed row affects all of them together.
 */
#include "logitech_device/protocol/OnboardButton.h"

#include <fmt/format.h>

#include <algorithm>

#include "peripherals/input/ConsumerUsage.h"

namespace cobaltine::logitech::OnboardButton {

namespace {

constexpr std::uint8_t standardForm = 0x80;
constexpr std::uint8_t specialForm = 0x90;
constexpr std::uint8_t buttonForm = 0x01;
constexpr std::uint8_t keyForm = 0x02;
constexpr std::uint8_t consumerForm = 0x03;

std::string hexLabel(ByteView binding) {
    std::string label;
    for (const std::uint8_t byte : binding) {
        if (!label.empty()) label += ' ';
        label += fmt::format("{:02X}", byte);
    }
    return label;
}

// The fallback of action: the bytes travel inside the vendor action, from where bytes can hand
// them back unchanged. The label is only their hex text, such as "80 01 00 03".
InputAction raw(ByteView binding) {
    return InputAction::vendor(hexLabel(binding), Bytes(binding.begin(), binding.end()));
}

// Needs all four bytes, which action checks before calling. An empty result makes the caller fall
// back to raw.
std::optional<InputAction> standardAction(ByteView binding) {
    switch (binding[1]) {
        case buttonForm:
            if (binding[2] != 0) return std::nullopt;
            // The whole mask byte must equal one table entry. A mask with two bits, such as 0x03,
            // matches no button and so stays a vendor action.
            for (const auto& [button, bit] : masks())
                if (binding[3] == bit) return InputAction::mouse(button);
            return std::nullopt;
        case keyForm:
            if (binding[3] == 0) return std::nullopt;
            return InputAction::key(binding[2], binding[3]);
        case consumerForm: {
            // Byte 2 is the high half: 0x01 0x23 gives usage 0x0123.
            const auto usage = static_cast<std::uint16_t>((binding[2] << 8) | binding[3]);
            if (usage == 0) return std::nullopt;
            return InputAction::media(usage);
        }
        default:
            return std::nullopt;
    }
}

std::optional<InputAction> specialAction(ByteView binding) {
    if (!fillers().contains(binding[2])) return std::nullopt;
    // The neutral actions have no place for byte 3, so a binding where it is not zero may not
    // become one; it goes on to the named codes or, failing those, to raw.
    if (binding[3] == 0)
        for (const auto& [code, action] : specials())
            if (code == binding[1]) return action;
    // The name serves as label only; the vendor action carries all four bytes, so the filler and
    // byte 3 are kept.
    if (const auto name = named().find(binding[1]); name != named().end())
        return InputAction::vendor(name->second, Bytes(binding.begin(), binding.end()));
    return std::nullopt;
}

}  // namespace

const std::vector<std::pair<MouseButton, std::uint8_t>>& masks() {
    static const std::vector<std::pair<MouseButton, std::uint8_t>> table{
        {MouseButton::left, 0x01}, {MouseButton::right, 0x02},   {MouseButton::middle, 0x04},
        {MouseButton::back, 0x08}, {MouseButton::forward, 0x10},
    };
    return table;
}

const std::vector<std::pair<std::uint8_t, InputAction>>& specials() {
    static const std::vector<std::pair<std::uint8_t, InputAction>> table{
        {0x01, InputAction::scroll(ScrollDirection::left)},
        {0x02, InputAction::scroll(ScrollDirection::right)},
        {0x03, InputAction::device(DeviceAction::dpiUp)},
        {0x04, InputAction::device(DeviceAction::dpiDown)},
        {0x05, InputAction::device(DeviceAction::dpiCycle)},
        {0x07, InputAction::device(DeviceAction::dpiHold)},
        {0x08, InputAction::device(DeviceAction::profileNext)},
        {0x09, InputAction::device(DeviceAction::profilePrevious)},
        {0x0A, InputAction::device(DeviceAction::profileCycle)},
        {0x10, InputAction::scroll(ScrollDirection::down)},
        {0x11, InputAction::scroll(ScrollDirection::up)},
    };
    return table;
}

const std::map<std::uint8_t, std::string>& named() {
    // The keys are decimal, unlike the hexadecimal codes of specials, and share none with them: 11
    // here is 0x0B, just after 0x0A there.
    static const std::map<std::uint8_t, std::string> table{
        {6, "defaultDPI"},     {11, "secondFunction"},  {12, "batteryIndicator"},
        {13, "enableProfile"}, {14, "performanceMode"}, {15, "changeHost"},
    };
    return table;
}

const std::set<std::uint8_t>& fillers() {
    static const std::set<std::uint8_t> table{0x00, 0xFF};
    return table;
}

const std::vector<InputAction>& choices() {
    static const std::vector<InputAction> table = [] {
        std::vector<InputAction> list;
        for (const auto& [button, bit] : masks())
            list.push_back(InputAction::mouse(button));
        for (const ConsumerUsage usage : allCases<ConsumerUsage>())
            list.push_back(InputAction::media(rawValue(usage)));
        for (const auto& [code, action] : specials())
            list.push_back(action);
        return list;
    }();
    return table;
}

const std::set<InputAction::Kind>& editable() {
    using K = InputAction::Kind;
    static const std::set<InputAction::Kind> table{K::mouse, K::key, K::media, K::device,
                                                   K::scroll};
    return table;
}

const ProvenActions& proven() {
    static const ProvenActions record(
        choices(), {InputAction::Kind::key, InputAction::Kind::media},
        Provenance::thirdParty("the onboard binding forms of HID++ 2.0 mice as described by "
                               "independent protocol notes, not by the maker"));
    return record;
}

InputAction action(ByteView binding) {
    // The size test must come first, since the code below indexes bytes 0 to 3 without checks.
    if (binding.size() != 4) return raw(binding);
    std::optional<InputAction> decoded;
    if (binding[0] == standardForm) decoded = standardAction(binding);
    if (binding[0] == specialForm) decoded = specialAction(binding);
    return decoded ? *decoded : raw(binding);
}

std::optional<Bytes> bytes(const InputAction& wanted, const std::vector<Bytes>& like,
                           std::uint8_t reserved) {
    // A matching binding is returned byte for byte, so the device's own filler survives: scroll
    // left stored as 90 01 00 00 comes back that way even when reserved is 0xFF.
    for (const Bytes& binding : like)
        if (binding.size() == 4 && action(binding) == wanted) return binding;
    switch (wanted.kind()) {
        case InputAction::Kind::mouse: {
            // The dereferences in these cases rely on the parameter's type matching the kind
            // switched on.
            const MouseButton button = *wanted.parameter<MouseButton>();
            for (const auto& [candidate, bit] : masks())
                if (candidate == button) return Bytes{standardForm, buttonForm, 0x00, bit};
            return std::nullopt;
        }
        case InputAction::Kind::key: {
            const auto stroke = *wanted.parameter<InputAction::Keystroke>();
            // Usage 0 is refused because standardAction does not decode it as a key; the binding
            // would read back as a vendor action.
            if (stroke.usage == 0) return std::nullopt;
            return Bytes{standardForm, keyForm, stroke.modifiers, stroke.usage};
        }
        case InputAction::Kind::media: {
            const std::uint16_t usage = *wanted.parameter<std::uint16_t>();
            if (usage == 0) return std::nullopt;
            return Bytes{standardForm, consumerForm, static_cast<std::uint8_t>(usage >> 8),
                         static_cast<std::uint8_t>(usage & 0xFF)};
        }
        case InputAction::Kind::vendor: {
            const auto vendor = *wanted.parameter<InputAction::Vendor>();
            if (vendor.data.size() != 4) return std::nullopt;
            return vendor.data;
        }
        // Reached by device and scroll actions and by kinds without a case above. With reserved
        // 0xFF, dpiUp becomes 90 03 FF 00; an action missing from the table has no binding.
        default:
            for (const auto& [code, action] : specials())
                if (action == wanted) return Bytes{specialForm, code, reserved, 0x00};
            return std::nullopt;
    }
}

std::map<int, SlotName> names(const std::optional<std::vector<Bytes>>& factory, int count) {
    std::vector<InputAction> actions;
    // The shorter of count and the factory list sets the limit. Slots beyond it keep their
    // numbered side name.
    if (factory)
        for (int i = 0; i < count && i < static_cast<int>(factory->size()); ++i)
            actions.push_back(action((*factory)[static_cast<std::size_t>(i)]));
    static const std::vector<std::pair<InputAction, SlotLabel>> buttonLabels{
        {InputAction::mouse(MouseButton::left), SlotLabel::left},
        {InputAction::mouse(MouseButton::right), SlotLabel::right},
        {InputAction::mouse(MouseButton::middle), SlotLabel::wheelClick},
        {InputAction::mouse(MouseButton::back), SlotLabel::back},
        {InputAction::mouse(MouseButton::forward), SlotLabel::forward},
    };
    static const std::vector<std::pair<InputAction, SlotLabel>> stageLabels{
        {InputAction::device(DeviceAction::dpiUp), SlotLabel::dpiUp},
        {InputAction::device(DeviceAction::dpiDown), SlotLabel::dpiDown},
        {InputAction::device(DeviceAction::dpiCycle), SlotLabel::dpiCycle},
    };
    std::map<int, SlotName> result;
    for (int i = 0; i < count; ++i) {
        // The default name counts from 1 while the map's keys count from 0, so slot 3 starts out
        // as side 4.
        SlotName name{SlotLabel::side, i + 1};
        if (i < static_cast<int>(actions.size())) {
            const InputAction& found = actions[static_cast<std::size_t>(i)];
            for (const auto& [candidate, label] : buttonLabels)
                if (candidate == found) name = SlotName{label, std::nullopt};
            // A DPI label is given only if its action occurs once among the factory bindings. With
            // two dpiCycle buttons, both keep their side numbers and so stay distinguishable.
            for (const auto& [candidate, label] : stageLabels)
                if (candidate == found && std::ranges::count(actions, found) == 1)
                    name = SlotName{label, std::nullopt};
        }
        result[i] = name;
    }
    return result;
}

}  // namespace cobaltine::logitech::OnboardButton

/*
 * Translates between 4-byte button records and InputAction values through tables that both
 * directions share. Decoding switches on the type byte, matches the code for that type and falls
 * back to a vendor action holding the raw bytes. Encoding searches the pointer, function and extra
 * tables first and only then switches on the kind of action. The tables are function-local
 * statics, built on first use and constant afterwards, and the list of offered actions is
 * assembled from them, so a new row shows up in decoding, encoding and the offer alike.
 */
#include "turtle_beach_device/protocol/Swarm2Button.h"

#include <algorithm>

#include "peripherals/RawValue.h"
#include "turtle_beach_device/protocol/VendorLabel.h"

namespace cobaltine::turtlebeach::Swarm2 {

namespace {

constexpr std::uint8_t typeDisabled = 0x00;
constexpr std::uint8_t typePointer = 0x01;
constexpr std::uint8_t typeMedia = 0x03;
constexpr std::uint8_t typeModifiedKey = 0x06;
constexpr std::uint8_t typeLayerHold = 0x0A;
constexpr std::uint8_t typePlainKey = 0x0C;
// The input set of a profile's layer is its index plus this.
constexpr int buttonLayerSetOffset = 17;

// Type and code must both match, because codes repeat between types: 0x01 is the DPI cycle under
// type 0x02 and the profile cycle under 0x08.
std::optional<InputAction> rowAction(const std::vector<Button::Row>& rows, std::uint8_t type,
                                     std::uint8_t code) {
    for (const auto& [action, rowType, rowCode] : rows)
        if (rowType == type && rowCode == code) return action;
    return std::nullopt;
}

// Answers only when every byte of the record is accounted for. A stray non-zero byte gives none,
// so action() keeps the raw bytes instead of an action that would encode to a different record.
std::optional<InputAction> knownAction(std::uint8_t high, std::uint8_t usage, std::uint8_t code,
                                       std::uint8_t type, int profile) {
    const bool plain = high == 0x00 && usage == 0x00;
    switch (type) {
        case typeDisabled:
            if (plain && code == 0x00) return InputAction::disabled();
            return std::nullopt;
        case typePointer:
            if (!plain) return std::nullopt;
            for (const auto& [action, pointerCode] : Button::pointer())
                if (pointerCode == code) return action;
            // Double click shares type 0x01 with the pointer actions and has code 0x04, which the
            // pointer table leaves free.
            return rowAction(Button::extras(), type, code);
        case typeMedia:
            if (!plain) return std::nullopt;
            for (const auto& [consumer, mediaCode] : Button::media())
                if (mediaCode == code) return InputAction::media(rawValue(consumer));
            return std::nullopt;
        case typeModifiedKey:
            // Here the code byte holds the modifiers and the usage byte the key, so [0x00, 0x04,
            // 0x02, 0x06] becomes key(0x02, 0x04). Modifiers of 0x00 are accepted too; record()
            // writes such a key back in the plain form, type 0x0C.
            if (high == 0x00 && usage != 0x00 && code <= 0x0F) return InputAction::key(code, usage);
            return std::nullopt;
        case typeLayerHold:
            // The record does not name a layer, only "this profile's own", so the same bytes
            // decode differently per profile: index 0 gives input set 17, index 2 gives 19.
            if (plain && code == 0x01)
                return InputAction::layerHold(profile + buttonLayerSetOffset);
            return std::nullopt;
        case typePlainKey:
            // The plain form carries the key in the code byte, not in the usage byte as the
            // modified form does.
            if (plain && code != 0x00) return InputAction::key(0, code);
            return std::nullopt;
        // Types 0x02 and 0x08 arrive here. Their rows are split over two tables with no (type,
        // code) pair in common, so the search order does not change the result.
        default:
            if (!plain) return std::nullopt;
            if (auto action = rowAction(Button::functions(), type, code)) return action;
            return rowAction(Button::extras(), type, code);
    }
}

// The inverse of rowAction. A row lists type before code while a record ends with code and then
// type, hence the swap when the record is built.
std::optional<Button::Record> rowRecord(const std::vector<Button::Row>& rows,
                                        const InputAction& action) {
    for (const auto& [rowAction, type, code] : rows)
        if (rowAction == action) return Button::Record{0x00, 0x00, code, type};
    return std::nullopt;
}

}  // namespace

InputAction Button::action(ByteView record, int profile) {
    // The size check must come before the four reads, since a shorter record would be indexed past
    // its end.
    if (record.size() >= 4) {
        if (auto known = knownAction(record[0], record[1], record[2], record[3], profile))
            return *known;
        // Drops trailing bytes so that the vendor action holds exactly the 4 bytes record()
        // demands to write it back. A record that was shorter from the start keeps its bytes but
        // cannot be encoded.
        record = record.first(4);
    }
    return InputAction::vendor(vendorLabel(record, HexDigits::upper),
                               Bytes(record.begin(), record.end()));
}

std::optional<Button::Record> Button::record(const InputAction& action, int profile) {
    for (const auto& [pointerAction, code] : pointer())
        if (pointerAction == action) return Record{0x00, 0x00, code, typePointer};
    if (auto found = rowRecord(functions(), action)) return found;
    if (auto found = rowRecord(extras(), action)) return found;

    // Reached only by actions without a table row. A mouse, scroll, device or profile action that
    // the tables lack therefore ends in the default case and has no record.
    switch (action.kind()) {
        case InputAction::Kind::key: {
            const auto stroke = *action.parameter<InputAction::Keystroke>();
            // Applies the decoder's limits, so that each key record written here is read back as
            // the same key: usage 0 is no key, and modifiers must fit the low nibble.
            if (stroke.usage == 0 || stroke.modifiers > 0x0F) return std::nullopt;
            if (stroke.modifiers != 0)
                return Record{0x00, stroke.usage, stroke.modifiers, typeModifiedKey};
            return Record{0x00, 0x00, stroke.usage, typePlainKey};
        }
        case InputAction::Kind::media: {
            const auto usage = *action.parameter<std::uint16_t>();
            // Compares raw usage numbers because the action may hold any 16-bit usage; one outside
            // the table has no record.
            for (const auto& [consumer, code] : media())
                if (rawValue(consumer) == usage) return Record{0x00, 0x00, code, typeMedia};
            return std::nullopt;
        }
        case InputAction::Kind::layerHold:
            // Only the hold of the slot's own layer can be expressed. An action for set 17 encodes
            // in profile 0 but gives none in profile 1, where 18 is expected, so it cannot be
            // copied between profiles unchanged.
            if (action.parameter<int>() == profile + buttonLayerSetOffset)
                return Record{0x00, 0x00, 0x01, typeLayerHold};
            return std::nullopt;
        case InputAction::Kind::vendor: {
            const Bytes& data = std::get<InputAction::Vendor>(action.parameter()).data;
            // Bytes that were not understood go back unchanged, in the same order, but only as a
            // complete record.
            if (data.size() != 4) return std::nullopt;
            return Record{data[0], data[1], data[2], data[3]};
        }
        case InputAction::Kind::disabled:
            return Record{0x00, 0x00, 0x00, typeDisabled};
        default:
            return std::nullopt;
    }
}

const std::vector<std::pair<InputAction, std::uint8_t>>& Button::pointer() {
    static const std::vector<std::pair<InputAction, std::uint8_t>> table{
        {InputAction::mouse(MouseButton::left), 0x01},
        {InputAction::mouse(MouseButton::right), 0x02},
        {InputAction::mouse(MouseButton::middle), 0x03},
        {InputAction::mouse(MouseButton::forward), 0x05},
        {InputAction::mouse(MouseButton::back), 0x06},
        {InputAction::scroll(ScrollDirection::left), 0x07},
        {InputAction::scroll(ScrollDirection::right), 0x08},
        {InputAction::scroll(ScrollDirection::up), 0x09},
        {InputAction::scroll(ScrollDirection::down), 0x0A},
    };
    return table;
}

const std::vector<Button::Row>& Button::functions() {
    static const std::vector<Row> table{
        {InputAction::device(DeviceAction::dpiCycle), 0x02, 0x01},
        {InputAction::device(DeviceAction::dpiUp), 0x02, 0x02},
        {InputAction::device(DeviceAction::dpiDown), 0x02, 0x03},
        {InputAction::device(DeviceAction::profileCycle), 0x08, 0x01},
    };
    return table;
}

const std::vector<Button::Row>& Button::extras() {
    // The code of profile n is n + 3, with n counted from 1: profile 1 is 0x04 and profile 5 is
    // 0x08.
    static const std::vector<Row> table{
        {InputAction::profile(1), 0x08, 0x04},
        {InputAction::profile(2), 0x08, 0x05},
        {InputAction::profile(3), 0x08, 0x06},
        {InputAction::profile(4), 0x08, 0x07},
        {InputAction::profile(5), 0x08, 0x08},
        {InputAction::device(DeviceAction::doubleClick), 0x01, 0x04},
        {InputAction::device(DeviceAction::profileNext), 0x08, 0x02},
        {InputAction::device(DeviceAction::profilePrevious), 0x08, 0x03},
    };
    return table;
}

const std::vector<std::pair<ConsumerUsage, std::uint8_t>>& Button::media() {
    static const std::vector<std::pair<ConsumerUsage, std::uint8_t>> table{
        {ConsumerUsage::previous, 0x02},   {ConsumerUsage::next, 0x03},
        {ConsumerUsage::playPause, 0x04},  {ConsumerUsage::stop, 0x05},
        {ConsumerUsage::mute, 0x06},       {ConsumerUsage::volumeUp, 0x07},
        {ConsumerUsage::volumeDown, 0x08},
    };
    return table;
}

// Vendor is left out: an undecoded record can be kept and written back, but its kind is not one to
// assign.
const std::set<InputAction::Kind>& Button::editable() {
    using K = InputAction::Kind;
    static const std::set<K> kinds{K::disabled, K::mouse,  K::scroll,    K::key,
                                   K::media,    K::device, K::layerHold, K::profile};
    return kinds;
}

// Joins "disabled", 4 functions, 9 pointer actions, 7 media keys and 8 extras into the 29 choices.
// Reordering a table reorders this list too. Plain keys, key combinations and layer holds are
// absent although their kinds are editable.
const std::vector<InputAction>& Button::choices() {
    static const std::vector<InputAction> list = [] {
        std::vector<InputAction> actions{InputAction::disabled()};
        for (const auto& row : functions())
            actions.push_back(std::get<0>(row));
        for (const auto& [action, code] : pointer())
            actions.push_back(action);
        for (const auto& [consumer, code] : media())
            actions.push_back(InputAction::media(rawValue(consumer)));
        for (const auto& row : extras())
            actions.push_back(std::get<0>(row));
        return actions;
    }();
    return list;
}

// Much narrower than choices(): media keys, sideways scrolling, the other DPI functions and the
// profile actions are not among the proven ones.
const ProvenActions& Button::proven() {
    static const ProvenActions actions(
        {
            InputAction::disabled(),
            InputAction::mouse(MouseButton::left),
            InputAction::mouse(MouseButton::right),
            InputAction::mouse(MouseButton::middle),
            InputAction::mouse(MouseButton::forward),
            InputAction::mouse(MouseButton::back),
            InputAction::scroll(ScrollDirection::up),
            InputAction::scroll(ScrollDirection::down),
            InputAction::device(DeviceAction::dpiCycle),
        },
        {},
        Provenance::hardware(
            "the factory assignments of the eight buttons, read from a Burst II Pro"));
    return actions;
}

}  // namespace cobaltine::turtlebeach::Swarm2

/*
 * Holds the product table and answers lookups by product id from it. Mouse rows list their buttons
 * directly, while keyboard rows are generated: a KeyboardModel gives key ids, and keyButton turns
 * each id into a button with its group and factory action. The usage map, the table and the
 * Bluetooth map are function-local statics, built on first use and constant afterwards, so each
 * may call the one it depends on without any set-up order.
 */
#include "razer_protocol/KnownModel.h"

#include <algorithm>
#include <set>

namespace cobaltine::razer {

namespace {

using KeyTravel::KeyID;
using A = ButtonAction;
using G = ButtonGroup;
using L = SlotLabel;

// One product with up to three ids. An empty column means the product has no id for that
// connection, and a row without a keyboard model counts as a mouse in bluetoothKinds().
struct Row {
    std::optional<int> wired;
    std::optional<int> wireless;
    std::optional<int> bluetooth;
    int maximumDPI;
    std::vector<ModelButton> buttons;
    std::optional<KeyboardModel> keyboard;
};

// The Naga V3 Pro: fifteen buttons, then the twelve-button side, then the six-button side.
std::vector<ModelButton> nagaV3Pro() {
    std::vector<ModelButton> buttons{
        {0x01, G::main, L::left, std::nullopt, A::mouse(MouseFunction::left)},
        {0x02, G::main, L::right, std::nullopt, A::mouse(MouseFunction::right)},
        {0x03, G::main, L::wheelClick, std::nullopt, A::mouse(MouseFunction::middle)},
        {0x09, G::main, L::scrollUp, std::nullopt, A::mouse(MouseFunction::scrollUp)},
        {0x0A, G::main, L::scrollDown, std::nullopt, A::mouse(MouseFunction::scrollDown)},
        {0x34, G::main, L::tiltLeft, std::nullopt, A::tiltLeft()},
        {0x35, G::main, L::tiltRight, std::nullopt, A::tiltRight()},
        {0x0B, G::top, L::dpiUp, std::nullopt, A::dpiUp()},
        {0x0C, G::top, L::dpiDown, std::nullopt, A::dpiDown()},
        {0x39, G::top, L::topExtra, std::nullopt, A::firmwareDefault(0x39)},
        {0x6A, G::top, L::behindWheel1, std::nullopt, A::wheelMode()},
        {0x80, G::top, L::behindWheel2, std::nullopt, A::disabled()},
        {0x0E, G::base, L::profile, std::nullopt, A::profile()},
        {0x04, G::side2, L::back, std::nullopt, A::mouse(MouseFunction::back)},
        {0x05, G::side2, L::forward, std::nullopt, A::mouse(MouseFunction::forward)},
    };
    // The keys 1 to 9, 0, minus and equals.
    constexpr std::array<std::uint8_t, 12> side12{0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23,
                                                  0x24, 0x25, 0x26, 0x27, 0x2D, 0x2E};
    // Ids, printed numbers and usages advance together: n = 0 gives button 0x40, number 1, usage
    // 0x1E, and n = 11 gives 0x4B, number 12, usage 0x2E.
    for (std::size_t n = 0; n < side12.size(); ++n)
        buttons.push_back({static_cast<std::uint8_t>(0x40 + n), G::side12, L::side,
                           static_cast<int>(n + 1), A::key(0, side12[n])});
    // The six buttons have their own ids, 0x50 to 0x55, but send usages 0x1E to 0x23, the same as
    // the first six of the twelve-button side. Numbers restart at 1, so a number identifies a
    // button only together with its group.
    for (std::size_t n = 0; n < 6; ++n)
        buttons.push_back({static_cast<std::uint8_t>(0x50 + n), G::side6, L::side,
                           static_cast<int>(n + 1),
                           A::key(0, static_cast<std::uint8_t>(0x1E + n))});
    return buttons;
}

std::vector<ModelButton> viperV4Pro() {
    return {
        {0x01, G::main, L::left, std::nullopt, A::mouse(MouseFunction::left)},
        {0x02, G::main, L::right, std::nullopt, A::mouse(MouseFunction::right)},
        {0x03, G::main, L::wheelClick, std::nullopt, A::mouse(MouseFunction::middle)},
        {0x09, G::main, L::scrollUp, std::nullopt, A::mouse(MouseFunction::scrollUp)},
        {0x0A, G::main, L::scrollDown, std::nullopt, A::mouse(MouseFunction::scrollDown)},
        {0x04, G::side, L::back, std::nullopt, A::mouse(MouseFunction::back)},
        {0x05, G::side, L::forward, std::nullopt, A::mouse(MouseFunction::forward)},
        {0x60, G::base, L::dpiCycle, std::nullopt, A::dpiCycle()},
    };
}

// The HID keyboard usage of each key position.
const std::map<KeyID, std::uint8_t>& keyUsages() {
    static const std::map<KeyID, std::uint8_t> table = [] {
        std::map<KeyID, std::uint8_t> t;
        // Gives consecutive ids to the listed usages: run(0x01, {0x35, 0x1E, ...}) stores 0x35 at
        // 0x01 and 0x1E at 0x02. Inserting a usage in the middle of a list shifts every key behind
        // it.
        auto run = [&t](KeyID first, std::initializer_list<std::uint8_t> usages) {
            for (std::uint8_t usage : usages)
                t[first++] = usage;
        };
        // Pairs ids and usages by position, for stretches where the ids have gaps. The usage list
        // must be at least as long as the id list, because the iterator advances without an end
        // check.
        auto each = [&t](std::initializer_list<KeyID> ids,
                         std::initializer_list<std::uint8_t> usages) {
            auto usage = usages.begin();
            for (KeyID id : ids)
                t[id] = *usage++;
        };
        run(0x01, {0x35, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26});
        run(0x0B, {0x27, 0x2D, 0x2E, 0x89, 0x2A, 0x2B});
        run(0x11, {0x14, 0x1A, 0x08, 0x15, 0x17, 0x1C, 0x18, 0x0C, 0x12, 0x13});  // Q to P
        run(0x1B, {0x2F, 0x30, 0x31, 0x39});
        run(0x1F, {0x04, 0x16, 0x07, 0x09, 0x0A, 0x0B, 0x0D, 0x0E, 0x0F});  // A to L
        each({0x28, 0x29, 0x2A, 0x2B, 0x2D}, {0x33, 0x34, 0x32, 0x28, 0x64});
        run(0x2E, {0x1D, 0x1B, 0x06, 0x19, 0x05, 0x11, 0x10});  // Z to M
        each({0x35, 0x36, 0x37, 0x38, 0x3D}, {0x36, 0x37, 0x38, 0x87, 0x2C});
        each({0x4B, 0x4C, 0x4F, 0x50, 0x51, 0x53, 0x54, 0x55, 0x56, 0x59},
             {0x49, 0x4C, 0x50, 0x4A, 0x4D, 0x52, 0x51, 0x4B, 0x4E, 0x4F});
        for (const auto& key : KeyTravel::numpad)
            t[key.id] = key.usage;
        t[0x6E] = 0x29;
        // Both sequences rise in step: 0x70 maps to 0x3A (F1) and 0x7E to 0x3A + 14 = 0x48
        // (Pause).
        for (int id = 0x70; id <= 0x7E; ++id)  // F1 to F12, Print Screen, Scroll Lock, Pause
            t[static_cast<KeyID>(id)] = static_cast<std::uint8_t>(0x3A + (id - 0x70));
        t[0x81] = 0x65;
        return t;
    }();
    return table;
}

// The consumer usages of the media keys and the dial.
std::optional<std::uint16_t> mediaUsage(KeyID id) {
    // An empty result also tells keyButton that the id is no media key, so an id added here stops
    // being treated as an ordinary key.
    switch (id) {
        case 0xC8:
            return 0xE2;  // mute
        case 0xC9:
            return 0xB6;  // previous
        case 0xCA:
            return 0xB5;  // next
        case 0xCC:
            return 0xE9;  // volume up
        case 0xCD:
            return 0xCD;  // play/pause
        case 0xCE:
            return 0xEA;  // volume down
        default:
            return std::nullopt;
    }
}

// Gets the fn action instead of a chord, so it never reaches the usage lookup.
constexpr KeyID fnKey = 0x3B;

// Starts from a disabled key in the general group and refines it. Media keys are tested first,
// then the macro ids, and whatever remains is an ordinary keyboard key. An id unknown to all the
// tables still yields a button: a chord with no modifiers and usage 0.
ModelButton keyButton(KeyID id) {
    ModelButton button{id, G::keys, L::key, std::nullopt, A::disabled()};
    if (auto usage = mediaUsage(id)) {
        button.group = G::keyFunctions;
        button.factory = A::media(*usage);
    } else if (id >= 0xD6 && id <= 0xD8) {
        button.group = G::keyFunctions;
        // Macro keys are numbered from 1: 0xD6 gives 1 and 0xD8 gives 3.
        button.factory = A::macroKey(static_cast<std::uint8_t>(id - 0xD5));
    } else {
        // This only chooses the group; the action is set separately below. Ids outside both ranges
        // keep the general key group.
        if (id >= 0x6E && id <= 0x7E)
            button.group = G::keyFunctions;
        else if (id >= 0x4B && id <= 0x59)
            button.group = G::keyNavigation;
        if (id == fnKey) {
            button.factory = A::fn();
        } else {
            // Stays 0 for a key that is no modifier. The usage is looked up independently, so a
            // modifier key without an entry in the usage map becomes a chord of its bit alone.
            std::uint8_t modifiers = 0;
            for (const auto& key : KeyTravel::modifiers)
                if (key.id == id) modifiers = key.bit;
            const auto& usages = keyUsages();
            const auto usage = usages.find(id);
            // Keyboard keys always carry a chord, also without modifiers.
            button.factory = A::chord(modifiers, usage == usages.end() ? 0 : usage->second);
        }
    }
    return button;
}

// The keys of a keyboard model: its analog keys (without the print keys where a dial takes their
// place on a keyboard without keypad), then its controls.
std::vector<ModelButton> keys(const KeyboardModel& model) {
    std::vector<KeyID> ids = model.keys();
    // Both conditions are needed: the full-size model has a dial but keeps its print keys, and the
    // generic model is tenkeyless but has no dial, so it keeps them too. The erase runs before the
    // controls are appended and therefore cannot remove a control key.
    if (model.hasDial() && model.size != StandardKeyboard::Size::full)
        std::erase_if(ids, [](KeyID id) {
            return std::ranges::find(KeyTravel::printKeys, id) != KeyTravel::printKeys.end();
        });
    for (const auto& control : model.controls)
        ids.insert(ids.end(), control.begin(), control.end());
    std::vector<ModelButton> buttons;
    for (KeyID id : ids)
        buttons.push_back(keyButton(id));
    return buttons;
}

// Copies a fixed key list into a vector that a model can own.
std::vector<KeyID> asList(std::span<const KeyID> ids) {
    return {ids.begin(), ids.end()};
}

const std::vector<Row>& table() {
    static const std::vector<Row> rows = [] {
        const KeyboardModel tenkeyless{
            {asList(KeyTravel::macroButtons[0]), asList(KeyTravel::mediaControl),
             asList(KeyTravel::dialControl)},
            ClosedRange{1, 28},
            StandardKeyboard::Size::tenkeyless,
            Provenance::hardware("Key positions, controls and actuation range read from a "
                                 "Huntsman V3 Pro Tenkeyless 8KHz."),
        };
        const KeyboardModel full{
            {asList(KeyTravel::macroButtons[0]), asList(KeyTravel::macroButtons[1]),
             asList(KeyTravel::mediaControl), asList(KeyTravel::dialControl)},
            ClosedRange{1, 40},
            StandardKeyboard::Size::full,
            Provenance::hardware("Key positions and controls read from a Huntsman V3 Pro 8KHz; "
                                 "key travel of 0.1 to 4.0 mm measured on it and matched "
                                 "against the published switch travel."),
        };
        // With no control groups this model gets no macro, media or dial buttons, just the analog
        // keys.
        const KeyboardModel generic{
            {},
            ClosedRange{1, 40},
            StandardKeyboard::Size::tenkeyless,
            Provenance::thirdParty("The shared key table of the analog keyboard family, without "
                                   "numeric keypad."),
        };
        // Reuses the other mouse's list minus three top buttons, which leaves 30 of 33. A change
        // to nagaV3Pro() therefore also changes this product.
        std::vector<ModelButton> nagaPro = nagaV3Pro();
        std::erase_if(nagaPro, [](const ModelButton& b) {
            return b.id == 0x39 || b.id == 0x6A || b.id == 0x80;
        });
        // Row order matters if an id occurs twice, since lookups stop at the first match. The
        // keyboard rows pass the same model to keys() and to the last column, which keeps buttons
        // and model in agreement.
        return std::vector<Row>{
            {0x00E7, 0x00E8, 0x00E9, 30000, nagaV3Pro(), std::nullopt},         // Naga V3 Pro
            {0x00E5, 0x00E6, std::nullopt, 50000, viperV4Pro(), std::nullopt},  // Viper V4 Pro
            {0x02E6, std::nullopt, std::nullopt, 0, keys(tenkeyless), tenkeyless},
            {0x02CF, std::nullopt, std::nullopt, 0, keys(full), full},
            {0x02EA, std::nullopt, std::nullopt, 0, keys(generic), generic},
            {0x008F, 0x0090, 0x0092, 20000, nagaPro, std::nullopt},  // Naga Pro
        };
    }();
    return rows;
}

// Known headsets have no row: the Barracuda V2 Pro.
const std::set<int>& headsets() {
    static const std::set<int> ids{0x0593};
    return ids;
}

}  // namespace

std::optional<KnownModel> KnownModel::make(int productID) {
    for (const Row& row : table()) {
        for (auto [column, connection] : {std::pair{row.wired, Connection::wired},
                                          std::pair{row.wireless, Connection::wireless},
                                          std::pair{row.bluetooth, Connection::bluetooth}}) {
            // An empty column never equals an int, so a missing id cannot match, not even for 0.
            // The buttons and the keyboard model are copied, leaving the caller with a value
            // independent of the table.
            if (column == productID)
                return KnownModel{connection, row.maximumDPI, row.buttons, row.keyboard};
        }
    }
    return std::nullopt;
}

bool KnownModel::knows(int productID) {
    // True does not promise a model: for 0x0593 this holds while make() returns none.
    return make(productID).has_value() || headsets().contains(productID);
}

const std::map<int, PeripheralKind>& KnownModel::bluetoothKinds() {
    static const std::map<int, PeripheralKind> kinds = [] {
        std::map<int, PeripheralKind> out;
        // Rows without a Bluetooth id are skipped. Should two rows share one, try_emplace keeps
        // the kind of the earlier row.
        for (const Row& row : table())
            if (row.bluetooth)
                out.try_emplace(*row.bluetooth,
                                row.keyboard ? PeripheralKind::keyboard : PeripheralKind::mouse);
        return out;
    }();
    return kinds;
}

const std::optional<KnownModel>& KnownModel::genericKeyboard() {
    // Looks up the generic row by its wired id, so the model reports a wired connection whatever
    // the actual keyboard uses. The id here and the one in the table must change together, or this
    // becomes empty.
    static const std::optional<KnownModel> model = make(0x02EA);
    return model;
}

}  // namespace cobaltine::razer

// The devices the emulator can be: a mouse on its cable and through its receiver, a keyboard
// with high-frequency polling slots, and a mouse whose product id is not known.
#include <algorithm>
#include <initializer_list>

#include "emulators/razer/RazerEmulator.h"
#include "razer_protocol/KnownModel.h"

namespace cobaltine::razer {

namespace {

using CommandIDs = std::set<RazerEmulator::CommandID>;

// Read and write pairs, by class: {class, read id, write id}; a write id of 0 means read only.
CommandIDs commandsOf(std::initializer_list<std::array<std::uint8_t, 3>> pairs) {
    CommandIDs ids;
    for (const auto& [commandClass, read, write] : pairs) {
        ids.insert({commandClass, read});
        if (write != 0) ids.insert({commandClass, write});
    }
    return ids;
}

const CommandIDs& identity() {
    static const CommandIDs ids = commandsOf({{0x00, 0x81, 0}, {0x00, 0x82, 0}});
    return ids;
}

const CommandIDs& profiles() {
    static const CommandIDs ids =
        commandsOf({{0x05, 0x80, 0}, {0x05, 0x81, 0}, {0x05, 0x84, 0x04}, {0x05, 0x02, 0x03}});
    return ids;
}

const CommandIDs& mouse() {
    static const CommandIDs ids = commandsOf({
        {0x04, 0x85, 0x05},  // DPI
        {0x04, 0x86, 0x06},  // DPI stages
        {0x00, 0x85, 0x05},  // classic polling rate
        {0x0B, 0x8B, 0x0B},  // lift-off
        {0x02, 0x84, 0},     // button ids
        {0x02, 0x8C, 0x0C},  // button actions
    });
    return ids;
}

const CommandIDs& power() {
    static const CommandIDs ids = commandsOf({
        {0x07, 0x80, 0},     // battery
        {0x07, 0x84, 0},     // charging
        {0x07, 0x83, 0x03},  // idle time
        {0x07, 0x81, 0x01},  // low-battery threshold
    });
    return ids;
}

void add(CommandIDs& ids, const CommandIDs& more) {
    ids.insert(more.begin(), more.end());
}

std::vector<std::pair<std::uint8_t, ButtonAction>> factoryButtons(int productID) {
    std::vector<std::pair<std::uint8_t, ButtonAction>> buttons;
    if (const auto model = KnownModel::make(productID))
        for (const ModelButton& button : model->buttons)
            buttons.emplace_back(button.id, button.factory);
    return buttons;
}

// Every Razer analog keyboard answers its three macro keys with their own macro-key actions,
// also where its model draws fewer of them.
void addMacroKeys(std::vector<std::pair<std::uint8_t, ButtonAction>>& keys) {
    for (std::uint8_t number = 1; number <= 3; ++number) {
        const auto id = static_cast<std::uint8_t>(0xD5 + number);
        if (std::ranges::none_of(keys, [id](const auto& key) { return key.first == id; }))
            keys.emplace_back(id, ButtonAction::macroKey(number));
    }
}

}  // namespace

RazerEmulator::Model RazerEmulator::Model::nagaV3ProWired() {
    Model model;
    model.name = "Razer Naga V3 Pro";
    model.productID = 0x00E7;
    model.serial = "PM2313H12345678";
    add(model.commands, identity());
    add(model.commands, profiles());
    add(model.commands, mouse());
    add(model.commands, power());
    model.lost = {Setting::dpi};
    model.buttons = factoryButtons(0x00E7);
    return model;
}

RazerEmulator::Model RazerEmulator::Model::nagaV3ProReceiver() {
    Model model = nagaV3ProWired();
    model.productID = 0x00E8;
    model.connection = Connection::wireless;
    model.commands.insert({0x07, 0x95});  // the receiver's indicators
    model.commands.insert({0x07, 0x15});
    return model;
}

RazerEmulator::Model RazerEmulator::Model::highFrequencyKeyboard() {
    Model model;
    model.name = "Razer Huntsman V3 Pro Tenkeyless 8KHz";
    model.productID = 0x02E6;
    model.serial = "PM2405K00000042";
    model.isKeyboard = true;
    add(model.commands, identity());
    add(model.commands, profiles());
    add(model.commands, commandsOf({
                            {0x00, 0x86, 0},     // layout
                            {0x00, 0xC0, 0x40},  // polling slots
                            {0x02, 0x8D, 0x0D},  // key actions
                        }));
    model.polling = PollingKind::highFrequency;
    model.pollingHertz = 8000;
    model.buttons = factoryButtons(0x02E6);
    addMacroKeys(model.buttons);
    return model;
}

RazerEmulator::Model RazerEmulator::Model::withoutProductID() {
    Model model;
    model.name = "Razer Mouse";
    model.serial = "XX0000000000001";
    add(model.commands, identity());
    add(model.commands, mouse());
    add(model.commands, commandsOf({{0x02, 0x94, 0x14}, {0x02, 0x96, 0x16}, {0x02, 0x97, 0x17}}));
    model.wheel = {{0x94, true}, {0x96, false}, {0x97, true}};
    model.buttons = {{0x01, ButtonAction::mouse(MouseFunction::left)},
                     {0x02, ButtonAction::mouse(MouseFunction::right)},
                     {0x03, ButtonAction::mouse(MouseFunction::middle)},
                     {0x04, ButtonAction::mouse(MouseFunction::back)},
                     {0x05, ButtonAction::mouse(MouseFunction::forward)}};
    return model;
}

}  // namespace cobaltine::razer

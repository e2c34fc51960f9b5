/*
 * Translates between the 4-byte records of the buttons block and input actions, in both
 * directions. For reading, half cuts out the base or layer part and entries decodes parsed
 * records, trying the aim codes, then the wheel and power codes, then the Swarm II codec. For
 * writing, record picks the encoder by the kind of the action. Both directions search the same
 * code tables, so a code added to a table is read and written alike. The lists of choices and
 * proven actions are built once, on first use, and draw on those tables as well.
 */
#include "turtle_beach_device/protocol/BurstAirButtons.h"

#include <algorithm>

#include "peripherals/input/InputCatalog.h"

namespace cobaltine::turtlebeach::BurstAir::Buttons {

namespace {

constexpr int aimStep = 50;
constexpr int aimLowest = 50;
constexpr int aimHighest = 26000;

// Limits both decoding and encoding to multiples of 50 from 50 to 26000. The top value is 26000 /
// 50 = 520, or 0x0208, which is why the held value needs two bytes.
bool isAimDPI(int dpi) {
    return dpi >= aimLowest && dpi <= aimHighest && dpi % aimStep == 0;
}

// The power or wheel action of a record 00 00 code type, when its code is listed.
std::optional<InputAction> burstAirListedAction(ByteView record) {
    // The length test must come first, as the bytes are indexed unchecked after it. A listed type
    // with an unlisted code falls through to none, which leaves the record to the next decoder in
    // entries.
    if (record.size() < 4 || record[0] != 0 || record[1] != 0) return std::nullopt;
    if (record[3] == Power::type)
        for (const auto& [control, code] : Power::controls)
            if (code == record[2]) return InputAction::systemControl(control);
    if (record[3] == Wheel::type)
        for (const auto& [role, code] : Wheel::roles)
            if (code == record[2]) return InputAction::wheelHeld(role);
    return std::nullopt;
}

}  // namespace

Bytes half(ByteView bytes, bool isLayer) {
    // Both ends are clamped to the block, so a short one gives a short or empty half: with 40
    // bytes the layer is bytes 32 to 39, with 20 bytes it is empty.
    const std::size_t start = std::min(bytes.size(), isLayer ? halfSize : std::size_t{0});
    const std::size_t end = std::min(bytes.size(), start + halfSize);
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                 bytes.begin() + static_cast<std::ptrdiff_t>(end));
}

bool isSound(ByteView bytes) {
    // The size is compared first, so that first(4) is never taken from a shorter block.
    return bytes.size() == size && std::ranges::equal(bytes.first(4), Swarm2::Button::left);
}

std::optional<Swarm2::Button::Record> record(const InputAction& action, int profile) {
    switch (action.kind()) {
        case InputAction::Kind::dpiHeld:
        case InputAction::Kind::dpiStageHeld:
            return Aim::record(action);
        case InputAction::Kind::wheelHeld: {
            const auto role = action.parameter<WheelRole>();
            for (const auto& [listed, code] : Wheel::roles)
                if (role == listed) return Swarm2::Button::Record{0x00, 0x00, code, Wheel::type};
            return std::nullopt;
        }
        case InputAction::Kind::systemControl: {
            const auto control = action.parameter<SystemControl>();
            for (const auto& [listed, code] : Power::controls)
                if (control == listed) return Swarm2::Button::Record{0x00, 0x00, code, Power::type};
            return std::nullopt;
        }
        default:
            // The profile matters only on this path; the records built above do not depend on it.
            return Swarm2::Button::record(action, profile);
    }
}

std::vector<InputEntry> entries(const Swarm2::Buttons& buttons) {
    std::vector<InputEntry> list;
    list.reserve(buttons.records.size());
    for (std::size_t slot = 0; slot < buttons.records.size(); ++slot) {
        const ByteView record(buttons.records[slot]);
        // The order decides the meaning: the codes of this file win, and the Swarm II codec sees
        // only records that both decoders here turned down.
        std::optional<InputAction> action = Aim::action(record);
        if (!action) action = burstAirListedAction(record);
        if (!action) action = Swarm2::Button::action(record, buttons.profile);
        list.push_back(InputEntry{static_cast<int>(slot), std::move(*action)});
    }
    return list;
}

const std::vector<InputAction>& ownChoices() {
    static const std::vector<InputAction> list = [] {
        std::vector<InputAction> all;
        // Only the five stages stand for aiming here; dpiHeld takes a free DPI value and is not
        // listed one by one.
        for (const auto& stage : Aim::stages())
            all.push_back(stage.first);
        for (const auto& role : Wheel::roles)
            all.push_back(InputAction::wheelHeld(role.first));
        for (const InputAction& action : InputCatalog::system())
            all.push_back(action);
        return all;
    }();
    return list;
}

const ProvenActions& proven() {
    static const ProvenActions record = [] {
        std::vector<InputAction> actions{
            InputAction::disabled(),
            InputAction::mouse(MouseButton::left),
            InputAction::mouse(MouseButton::right),
            InputAction::mouse(MouseButton::middle),
            InputAction::mouse(MouseButton::forward),
            InputAction::mouse(MouseButton::back),
            InputAction::scroll(ScrollDirection::left),
            InputAction::scroll(ScrollDirection::right),
            InputAction::scroll(ScrollDirection::up),
            InputAction::scroll(ScrollDirection::down),
            InputAction::device(DeviceAction::dpiCycle),
            InputAction::device(DeviceAction::dpiUp),
            InputAction::device(DeviceAction::dpiDown),
            InputAction::device(DeviceAction::profileCycle),
        };
        for (const std::uint16_t usage : {0xB6, 0xB5, 0xCD, 0xB7, 0xE2, 0xE9, 0xEA})
            actions.push_back(InputAction::media(usage));
        for (const Swarm2::Button::Row& row : Swarm2::Button::extras())
            actions.push_back(std::get<0>(row));
        for (const InputAction& action : ownChoices())
            actions.push_back(action);
        // Single actions go in as a list, while key, layerHold and dpiHeld are given as whole
        // kinds. That covers dpiHeld, of which ownChoices contributes no single value.
        return ProvenActions(
            std::move(actions),
            {InputAction::Kind::key, InputAction::Kind::layerHold, InputAction::Kind::dpiHeld},
            Provenance::officialTool(
                "each action assigned with the maker's own tool and its record read back"));
    }();
    return record;
}

namespace Aim {

const std::vector<std::pair<InputAction, std::uint8_t>>& stages() {
    static const std::vector<std::pair<InputAction, std::uint8_t>> list{
        {InputAction::dpiStageHeld(1), 0x04}, {InputAction::dpiStageHeld(2), 0x05},
        {InputAction::dpiStageHeld(3), 0x06}, {InputAction::dpiStageHeld(4), 0x07},
        {InputAction::dpiStageHeld(5), 0x08},
    };
    return list;
}

std::optional<InputAction> action(ByteView record) {
    if (record.size() < 4 || record[3] != type) return std::nullopt;
    if (record[0] == 0 && record[1] == 0) {
        // With bytes 0 and 1 zero, byte 2 alone carries the meaning: 00 00 0A 02 is 200 DPI and 00
        // 00 05 02 is stage 2.
        if (record[2] == lowest[2]) return InputAction::dpiHeld(200);
        for (const auto& [stage, code] : stages())
            if (code == record[2]) return stage;
    }
    if (record[2] == heldCode) {
        // 00 10 09 02 gives 16 * 50 = 800 DPI. A zero value gives 0 and is rejected by the range
        // test, as is anything above 26000.
        const int dpi = ((record[0] << 8) | record[1]) * aimStep;
        if (isAimDPI(dpi)) return InputAction::dpiHeld(dpi);
    }
    return std::nullopt;
}

std::optional<Swarm2::Button::Record> record(const InputAction& action) {
    // Stages are matched as whole actions, so a stage number outside 1 to 5 finds no row and ends
    // as none at the kind test below.
    for (const auto& [stage, code] : stages())
        if (stage == action) return Swarm2::Button::Record{0x00, 0x00, code, type};
    if (action.kind() != InputAction::Kind::dpiHeld) return std::nullopt;
    const int dpi = action.parameter<int>().value_or(0);
    // Must precede the general form, which would encode 200 as 00 04 09 02. The decoder accepts
    // both forms, but only the dedicated code is written.
    if (dpi == 200) return lowest;
    if (!isAimDPI(dpi)) return std::nullopt;
    // 1600 DPI becomes 32 and the record 00 20 09 02; 26000 becomes 520 and the record 02 08 09
    // 02.
    const int value = dpi / aimStep;
    return Swarm2::Button::Record{static_cast<std::uint8_t>(value >> 8),
                                  static_cast<std::uint8_t>(value & 0xFF), heldCode, type};
}

}  // namespace Aim

}  // namespace cobaltine::turtlebeach::BurstAir::Buttons

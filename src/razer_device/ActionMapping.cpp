/*
 * Translates between the actions stored in button blocks and the neutral input actions, in both
 * directions, and builds the lists of what is offered and what is proven. The two directions share
 * the table from functions() and the MouseFunction overload of input, so a pair added there works
 * both ways. buttonAction also runs input over the actions it may keep, which ties its result to
 * how stored actions are shown. The choice lists grow from one shared pointer list, and proven
 * sorts those same choices by how well each is known.
 */
#include "razer_device/ActionMapping.h"

#include <algorithm>

#include <fmt/format.h>

#include "peripherals/RawValue.h"
#include "peripherals/input/ConsumerUsage.h"
#include "peripherals/input/InputCatalog.h"

namespace cobaltine::razer {

namespace {

using A = ButtonAction;
using I = InputAction;

// The seven mouse functions followed by the catalogue's media actions.
const std::vector<InputAction>& pointer() {
    // Built by the lambda on the first call; later calls return the same vector. That is why
    // mouseChoices and keyboardChoices can take begin() and end() from two separate calls and
    // still have one valid range.
    static const std::vector<InputAction> actions = [] {
        std::vector<InputAction> a;
        for (const MouseFunction f : allMouseFunctions)
            a.push_back(input(f));
        const auto& media = InputCatalog::media();
        a.insert(a.end(), media.begin(), media.end());
        return a;
    }();
    return actions;
}

// "0B 01 01 00 00 00 00"
std::string hexLabel(const Bytes& bytes) {
    std::string label;
    for (const std::uint8_t byte : bytes) {
        // The separator goes in front of every byte but the first, so there is no trailing space
        // and an empty block gives an empty label.
        if (!label.empty()) label += ' ';
        label += fmt::format("{:02X}", byte);
    }
    return label;
}

// Keeps the order of `actions`, which proven relies on to hold the editor's order. Actions in
// `removed` that do not occur in `actions` have no effect.
std::vector<InputAction> without(const std::vector<InputAction>& actions,
                                 const std::vector<InputAction>& removed) {
    std::vector<InputAction> result;
    for (const InputAction& action : actions)
        if (std::ranges::find(removed, action) == removed.end()) result.push_back(action);
    return result;
}

// Used twice with opposite effect: proven adds these to the part tried on hardware, and mediaPart
// takes them out of the documented part. Changing consumerPlayback therefore moves an action from
// one part to the other.
std::vector<InputAction> playback() {
    std::vector<InputAction> actions;
    for (const ConsumerUsage usage : consumerPlayback)
        actions.push_back(I::media(rawValue(usage)));
    return actions;
}

// The catalogue's media actions that were never tried on a device, documented only.
ProvenActions mediaPart() {
    // The second argument, the list of whole kinds, is empty: naming the media kind there would
    // also cover usages outside the catalogue.
    return ProvenActions(without(InputCatalog::media(), playback()), {},
                         Provenance::documentation(
                             "The media block carries any 16-bit consumer usage; usages beyond "
                             "the six playback keys tried on a device are untested."));
}

}  // namespace

// Searched by its first column in input and by its second in buttonAction, and the first match
// wins in both. A duplicate on either side would hide the later pair. The double click is not in
// the table; input, buttonAction and mouseChoices each handle it on its own, and proven gives it a
// different provenance.
const std::vector<std::pair<ButtonAction, DeviceAction>>& functions() {
    static const std::vector<std::pair<ButtonAction, DeviceAction>> pairs{
        {A::dpiUp(), DeviceAction::dpiUp},         {A::dpiDown(), DeviceAction::dpiDown},
        {A::dpiCycle(), DeviceAction::dpiCycle},   {A::profile(), DeviceAction::profileCycle},
        {A::wheelMode(), DeviceAction::wheelMode},
    };
    return pairs;
}

InputAction input(MouseFunction function) {
    switch (function) {
        case MouseFunction::left:
            return I::mouse(MouseButton::left);
        case MouseFunction::right:
            return I::mouse(MouseButton::right);
        case MouseFunction::middle:
            return I::mouse(MouseButton::middle);
        case MouseFunction::back:
            return I::mouse(MouseButton::back);
        case MouseFunction::forward:
            return I::mouse(MouseButton::forward);
        case MouseFunction::scrollUp:
            return I::scroll(ScrollDirection::up);
        case MouseFunction::scrollDown:
            return I::scroll(ScrollDirection::down);
    }
    // Reached only by a value outside the enumerators handled above, for example one made by a
    // cast.
    return I::disabled();
}

InputAction input(const ButtonAction& action, std::uint8_t id) {
    // The table goes first because the switch below has no case for these actions. Without this
    // loop a stored dpiUp would fall through to the end and be shown as a hexadecimal vendor
    // action.
    for (const auto& [stored, function] : functions())
        if (stored == action) return I::device(function);
    switch (action.kind()) {
        case A::Case::disabled:
            return I::disabled();
        case A::Case::mouse:
            return input(*action.as<MouseFunction>());
        // A key and a chord are shown the same way, as modifiers plus usage. The difference
        // between the two stored forms is lost here, and buttonAction recovers it only through
        // `keeping` or by building a new keystroke.
        case A::Case::key:
        case A::Case::chord: {
            const auto stroke = *action.keystroke();
            return I::key(stroke.modifiers, stroke.usage);
        }
        case A::Case::media:
            return I::media(*action.as<std::uint16_t>());
        case A::Case::tiltLeft:
            return I::scroll(ScrollDirection::left);
        case A::Case::tiltRight:
            return I::scroll(ScrollDirection::right);
        case A::Case::doubleClick:
            return I::device(DeviceAction::doubleClick);
        case A::Case::fn:
            return I::named(KeyFunction::fn);
        case A::Case::dpiHeld:
            return I::dpiHeld(*action.as<std::uint16_t>());
        case A::Case::profileSelect:
            return I::profile(*action.as<std::uint8_t>());
        case A::Case::macro:
            return I::macro(action.as<A::Macro>()->id);
        // When `id` does not fit, the break leads to the vendor result below. A block copied from
        // another button is then shown by its bytes and not mistaken for this button's own
        // function.
        case A::Case::firmwareDefault:
        case A::Case::macroKey:
            // Only the button's own firmware function, or a macro key on its own key.
            if (action.isAssignable(id)) return I::native();
            break;
        case A::Case::unknown: {
            const Bytes bytes = *action.as<Bytes>();
            // all_of is also true for an empty block, so no bytes at all count as disabled, just
            // like a block of zeros.
            if (std::ranges::all_of(bytes, [](std::uint8_t b) { return b == 0; }))
                return I::disabled();
            // The size test must come before the two index reads. Only the first two bytes decide:
            // 11 01 followed by anything is native, while a lone 11 becomes a vendor action.
            if (bytes.size() >= 2 && bytes[0] == 0x11 && bytes[1] == 0x01) return I::native();
            break;
        }
        default:
            break;
    }
    // The vendor action carries the raw block next to its label, so buttonAction can rebuild the
    // stored action from the bytes without parsing the text.
    const Bytes block = action.block();
    return I::vendor(hexLabel(block), block);
}

std::optional<ButtonAction> buttonAction(const InputAction& input, std::uint8_t id, bool onKeyboard,
                                         const std::vector<ButtonAction>& keeping) {
    // Several stored forms can be shown alike, so the existing one is preferred to a newly built
    // one. If `keeping` holds an unknown block of zeros, it is shown as disabled, and choosing
    // disabled returns that same block and not A::disabled(). The order of `keeping` decides
    // between two matches. The call is written razer::input because the parameter `input` hides
    // the function's name.
    for (const ButtonAction& kept : keeping)
        if (razer::input(kept, id) == input) return kept;
    switch (input.kind()) {
        case I::Kind::disabled:
            return A::disabled();
        case I::Kind::native:
            // On a keyboard, native can only come from `keeping`, matched above; no block is built
            // for it here. keyboardChoices accordingly leaves native out.
            if (onKeyboard) return std::nullopt;
            return A::firmwareDefault(id);
        case I::Kind::mouse:
        case I::Kind::scroll:
            // Searches by asking the forward mapping for each function, so the two directions
            // cannot disagree. Clicks and vertical scrolling are found here; the horizontal
            // directions are no mouse functions and are compared one by one afterwards.
            for (const MouseFunction f : allMouseFunctions)
                if (razer::input(f) == input) return A::mouse(f);
            if (input == I::scroll(ScrollDirection::left)) return A::tiltLeft();
            if (input == I::scroll(ScrollDirection::right)) return A::tiltRight();
            return std::nullopt;
        case I::Kind::device: {
            const DeviceAction wanted = *input.parameter<DeviceAction>();
            if (wanted == DeviceAction::doubleClick) return A::doubleClick();
            for (const auto& [stored, function] : functions())
                if (function == wanted) return stored;
            return std::nullopt;
        }
        case I::Kind::key: {
            const auto stroke = *input.parameter<I::Keystroke>();
            return A::keystroke(stroke.modifiers, stroke.usage, onKeyboard);
        }
        case I::Kind::media:
            return A::media(*input.parameter<std::uint16_t>());
        case I::Kind::named:
            // An action without a KeyFunction compares unequal to fn and so gives no result, which
            // makes a separate presence check unnecessary.
            if (input.parameter<KeyFunction>() == KeyFunction::fn) return A::fn();
            return std::nullopt;
        case I::Kind::profile: {
            const int p = *input.parameter<int>();
            // The parameter is an int but the field is one byte. Without the check the cast would
            // wrap, and 256 would select profile 0.
            if (p < 0 || p > 0xFF) return std::nullopt;
            return A::profileSelect(static_cast<std::uint8_t>(p));
        }
        case I::Kind::dpiHeld: {
            const int dpi = *input.parameter<int>();
            // The same guard for a 16-bit value: 65535 passes, while 65536 would wrap to 0.
            if (dpi < 0 || dpi > 0xFFFF) return std::nullopt;
            return A::dpiHeld(static_cast<std::uint16_t>(dpi));
        }
        case I::Kind::vendor: {
            const Bytes data = input.parameter<I::Vendor>()->data;
            // A block has a fixed length, so vendor data that is shorter or longer is refused here
            // and neither padded nor cut.
            if (data.size() != A::blockLength) return std::nullopt;
            return A::fromBlock(data);
        }
        default:
            return std::nullopt;
    }
}

const std::vector<InputAction>& mouseChoices() {
    // The order of the pushes is the order shown in the editor. The device functions come from
    // functions(), so a new pair there appears here without further work and also enters the
    // hardware part of proven.
    static const std::vector<InputAction> choices = [] {
        std::vector<InputAction> c{I::disabled()};
        c.insert(c.end(), pointer().begin(), pointer().end());
        c.push_back(I::scroll(ScrollDirection::left));
        c.push_back(I::scroll(ScrollDirection::right));
        for (const auto& [stored, function] : functions())
            c.push_back(I::device(function));
        c.push_back(I::device(DeviceAction::doubleClick));
        c.push_back(I::native());
        return c;
    }();
    return choices;
}

const std::vector<InputAction>& keyboardChoices() {
    static const std::vector<InputAction> choices = [] {
        std::vector<InputAction> c{I::disabled()};
        c.insert(c.end(), pointer().begin(), pointer().end());
        c.push_back(I::named(KeyFunction::fn));
        return c;
    }();
    return choices;
}

// Builds the parts so that none overlap. The catalogue's media actions are first removed from the
// choices, then the playback keys are added back, and the remaining media actions come in through
// mediaPart. An action added to a choice list lands in the hardware part by default, so one that
// was not tried must be taken out here.
ProvenActions proven(bool onKeyboard) {
    const auto& media = InputCatalog::media();
    if (onKeyboard) {
        std::vector<InputAction> own = without(keyboardChoices(), media);
        const auto tried = playback();
        own.insert(own.end(), tried.begin(), tried.end());
        return ProvenActions::joining(
            {ProvenActions(std::move(own), {I::Kind::key},
                           Provenance::hardware("Key assignment was read and written on the "
                                                "tenkeyless keyboard.")),
             mediaPart()});
    }
    const I doubleClick = I::device(DeviceAction::doubleClick);
    std::vector<InputAction> own = without(mouseChoices(), media);
    // The double click is offered like the other actions but was not tried, so it moves from the
    // hardware part to the third-party part below.
    own = without(own, {doubleClick});
    const auto tried = playback();
    own.insert(own.end(), tried.begin(), tried.end());
    return ProvenActions::joining(
        {ProvenActions(std::move(own), {I::Kind::key},
                       Provenance::hardware("These actions were tried on the Naga V3 Pro.")),
         ProvenActions({doubleClick}, {I::Kind::dpiHeld, I::Kind::profile},
                       Provenance::thirdParty("Taken from outside descriptions of the button "
                                              "blocks; the block bytes are unverified.")),
         mediaPart()});
}

// Keyed by the raw usage number, so a usage taken from a key's stored media action can be looked
// up directly. A usage outside these entries has no legend.
const std::map<std::uint16_t, std::string>& mediaLegends() {
    static const std::map<std::uint16_t, std::string> legends{
        {rawValue(ConsumerUsage::mute), "◉"},      {rawValue(ConsumerUsage::previous), "⏮"},
        {rawValue(ConsumerUsage::next), "⏭"},      {rawValue(ConsumerUsage::volumeUp), "+"},
        {rawValue(ConsumerUsage::playPause), "⏯"}, {rawValue(ConsumerUsage::volumeDown), "−"},
    };
    return legends;
}

}  // namespace cobaltine::razer

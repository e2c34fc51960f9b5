// The settings of BoseHeadphones: the audio settings, the Bluetooth name, the action button and
// the write-back of a setting's value for probing. The automatic switch-off lives with the device
// itself.
#include <algorithm>
#include <ranges>
#include <utility>

#include "bose_device/BoseHeadphones.h"
#include "peripherals/RepairedUTF8.h"

namespace cobaltine::bose {

namespace {

// A level setting: editable among the offered levels when the current one is offered, else a
// value the user cannot change.
Adjustable boseLevel(int level, const std::vector<int>& offered) {
    // A level missing from the list stays visible but read-only, and setAudio then refuses it
    // through isBounded. An empty list, from a reply too short to carry its mask, ends here too.
    if (std::ranges::find(offered, level) == offered.end())
        return Adjustable::unbounded(level, Adjustable::Unit::level);
    return Adjustable(level, offered, Adjustable::Unit::level);
}

// Keys are table positions 0 to 3, compared with the level bytes exactly as the headset sends
// them, so the order of the names table matters.
std::map<int, ChoiceLabel> boseLevelLabels(const std::array<NamedLevel, 4>& names) {
    std::map<int, ChoiceLabel> labels;
    for (std::size_t level = 0; level < names.size(); ++level)
        labels.emplace(static_cast<int>(level), ChoiceLabel::level(names[level]));
    return labels;
}

// The key is the position in the table, the same code audioState takes from the low five bits of
// the voice prompt byte.
std::map<int, ChoiceLabel> boseLanguageLabels() {
    std::map<int, ChoiceLabel> labels;
    for (std::size_t code = 0; code < Bmap::languages.size(); ++code)
        labels.emplace(static_cast<int>(code),
                       ChoiceLabel::language(std::string(Bmap::languages[code])));
    return labels;
}

// Whether the read-back's first byte is the one written.
std::function<bool(const Bytes&)> boseFirstByteIs(std::uint8_t value) {
    // An empty read-back counts as not written. Bytes after the first, such as the mask of offered
    // values, are ignored. The value is captured by copy because the check runs after this
    // function has returned.
    return [value](const Bytes& back) { return !back.empty() && back[0] == value; };
}

// Exact matches only: 20 is accepted, 30 is not, and neither is 0, so a caller that allows 0 must
// test for it separately.
bool boseIsStandardMinutes(int minutes) {
    return std::ranges::find(BoseHeadphones::standardMinutes, minutes) !=
           BoseHeadphones::standardMinutes.end();
}

// What `rewrite` writes back for a key: the function and the payload built from its reply; none
// for a key the headset has no function for.
struct BoseRewrite {
    // Used twice by rewrite: for the get that supplies the reply, and for the write that sends the
    // payload.
    Bmap::Function function;
    // The payload from the reply; none when the reply is too short or not to be written back.
    std::function<std::optional<Bytes>(const Bytes&)> payload;
};

// With a count of 2, a reply of three bytes gives its first two and a reply of one byte gives
// none, so nothing is read past the end.
std::optional<Bytes> boseLeading(const Bytes& reply, std::size_t count) {
    if (reply.size() < count) return std::nullopt;
    return Bytes(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(count));
}

// Replies often carry more than a write takes, for example the mask of offered values, so each
// rule picks out just the bytes that the matching setter would send.
std::optional<BoseRewrite> boseRewriteOf(const Stored& key) {
    const auto leading = [](std::size_t count) {
        return [count](const Bytes& reply) { return boseLeading(reply, count); };
    };
    switch (key.kind()) {
        case Stored::Case::power:
        case Stored::Case::powerActive:
            // Both kinds of power key share the one autoOff byte. A key that holds no power
            // setting compares unequal as well and gets no rule.
            if (key.setting<PowerSetting>() != PowerSetting::powerOff) return std::nullopt;
            return BoseRewrite{Bmap::Function::autoOff, [](const Bytes& reply) {
                                   // A time the headset offers no other way is not written.
                                   if (reply.empty() ||
                                       (reply[0] != 0 && !boseIsStandardMinutes(reply[0])))
                                       return std::optional<Bytes>();
                                   // Only the first byte goes back: a reply starting with 20 gives
                                   // {20}, one starting with 0 gives {0}, while 30 has already
                                   // been turned away above.
                                   return std::optional<Bytes>(Bytes{reply[0]});
                               }};
        case Stored::Case::audio:
            // The dereference relies on a key of kind audio carrying an audio setting.
            switch (*key.setting<AudioSetting>()) {
                case AudioSetting::noiseCancelling:
                    return BoseRewrite{Bmap::Function::noiseCancelling, leading(1)};
                case AudioSetting::voicePrompts:
                case AudioSetting::promptLanguage:
                    // Prompts and language sit in the same byte, so writing it back covers both
                    // settings whichever one was asked for.
                    return BoseRewrite{Bmap::Function::voicePrompts, leading(1)};
                case AudioSetting::sidetone:
                    // Two bytes, the leading one and the level, in the layout setAudio writes.
                    return BoseRewrite{Bmap::Function::sidetone, leading(2)};
            }
            return std::nullopt;
        case Stored::Case::inputs:
            // The two id bytes and the action code, as setInput sends them; the mask of offered
            // actions that follows is left out.
            return BoseRewrite{Bmap::Function::button, leading(3)};
        case Stored::Case::deviceName:
            return BoseRewrite{Bmap::Function::name, [](const Bytes& reply) {
                                   // The reply has one byte ahead of the name that a write does
                                   // not take. With nothing after it the payload would be empty,
                                   // and write takes at least one byte.
                                   if (reply.size() < 2) return std::optional<Bytes>();
                                   return std::optional<Bytes>(Bytes(reply.begin() + 1, reply.end()));
                               }};
        default:
            return std::nullopt;
    }
}

}  // namespace

// Turns the one error notSupported into an empty optional, so callers can leave a function out;
// every other error is passed on and fails the whole read.
Result<std::optional<Bytes>> BoseHeadphones::readOptional(Bmap::Function function) {
    auto reply = link_.exchange(Bmap::Request::get(function));
    if (reply) return std::optional<Bytes>(std::move(*reply));
    if (reply.error() == PeripheralError::notSupported) return std::optional<Bytes>();
    return fail(reply.error());
}

// Makes three gets in turn. A function that is lacking or answers too short is skipped, but a
// failed exchange discards what was already collected.
Result<AudioState> BoseHeadphones::audioState() {
    AudioState state;

    const auto noise = readOptional(Bmap::Function::noiseCancelling);
    if (!noise) return fail(noise.error());
    if (*noise && !(*noise)->empty()) {
        const Bytes& reply = **noise;
        // The second byte is the mask of offered levels. Without it the list is empty, and
        // boseLevel makes the setting read-only.
        const auto offered =
            reply.size() >= 2 ? Bmap::bits(ByteView(reply).subspan(1, 1)) : std::vector<int>();
        state.settings.emplace(AudioSetting::noiseCancelling, boseLevel(reply[0], offered));
        state.labels.emplace(AudioSetting::noiseCancelling, boseLevelLabels(Bmap::noiseLevels));
    }

    const auto prompts = readOptional(Bmap::Function::voicePrompts);
    if (!prompts) return fail(prompts.error());
    if (*prompts && !(*prompts)->empty()) {
        const Bytes& reply = **prompts;
        // One byte holds two settings: bit 5 is the prompts switch, bits 0 to 4 the language code.
        // For example, 0x23 means prompts on and language 3.
        state.settings.emplace(AudioSetting::voicePrompts,
                               Adjustable::toggle((reply[0] & 0x20) != 0, true));
        // The 32-bit mask names codes 0 to 31 only.
        const auto offered =
            reply.size() >= 5 ? Bmap::bits(ByteView(reply).subspan(1, 4)) : std::vector<int>();
        state.settings.emplace(AudioSetting::promptLanguage, boseLevel(reply[0] & 0x1F, offered));
        state.labels.emplace(AudioSetting::promptLanguage, boseLanguageLabels());
    }

    const auto sidetone = readOptional(Bmap::Function::sidetone);
    if (!sidetone) return fail(sidetone.error());
    // The level is the second byte here, so a reply of one byte has none and the setting is left
    // out; the mask, if sent, is the third.
    if (*sidetone && (*sidetone)->size() >= 2) {
        const Bytes& reply = **sidetone;
        const auto offered =
            reply.size() >= 3 ? Bmap::bits(ByteView(reply).subspan(2, 1)) : std::vector<int>();
        state.settings.emplace(AudioSetting::sidetone, boseLevel(reply[1], offered));
        state.labels.emplace(AudioSetting::sidetone, boseLevelLabels(Bmap::sidetoneLevels));
    }
    return state;
}

// Reads the settings afresh before writing, so the value is checked against what the headset
// offers now, not against an earlier state.
Status BoseHeadphones::setAudio(AudioSetting setting, int value) {
    const auto state = audioState();
    if (!state) return fail(state.error());
    const auto current = state->settings.find(setting);
    // Refuses a setting the headset lacks as well as one that boseLevel made read-only.
    if (current == state->settings.end() || !current->second.isBounded)
        return fail(PeripheralError::invalidValue);
    if (const auto values = current->second.values();
        std::ranges::find(values, value) == values.end())
        return fail(PeripheralError::invalidValue);

    switch (setting) {
        case AudioSetting::voicePrompts:
        case AudioSetting::promptLanguage: {
            // The state above has already split this byte into two settings, so the raw byte is
            // fetched again to change one part and keep the rest.
            const auto reply = link_.exchange(Bmap::Request::get(Bmap::Function::voicePrompts));
            if (!reply) return fail(reply.error());
            const std::uint8_t held = reply->empty() ? 0 : (*reply)[0];
            // Bits 6 and 7 are the headset's own and go back as they were.
            const auto byte = static_cast<std::uint8_t>(
                setting == AudioSetting::voicePrompts
                    ? (value == 1 ? (held | 0x20) : (held & ~0x20))
                    : ((held & 0xE0) | (value & 0x1F)));
            return write(Bmap::Function::voicePrompts, {byte}, boseFirstByteIs(byte));
        }
        case AudioSetting::sidetone: {
            const auto reply = link_.exchange(Bmap::Request::get(Bmap::Function::sidetone));
            if (!reply) return fail(reply.error());
            // The leading byte is sent back as the headset gave it; 1 stands in only when the
            // reply is empty.
            const std::uint8_t lead = reply->empty() ? 1 : (*reply)[0];
            const auto level = static_cast<std::uint8_t>(value);
            // The check looks at the level alone, so a different leading byte in the read-back
            // does not fail the write.
            return write(Bmap::Function::sidetone, {lead, level},
                         [level](const Bytes& back) { return back.size() >= 2 && back[1] == level; });
        }
        case AudioSetting::noiseCancelling: {
            // The payload is the level alone, with no other setting in the byte, so no prior get
            // is needed to preserve anything.
            const auto level = static_cast<std::uint8_t>(value);
            return write(Bmap::Function::noiseCancelling, {level}, boseFirstByteIs(level));
        }
    }
    return fail(PeripheralError::invalidValue);
}

// The name starts at the second byte. A reply of just the first byte therefore gives an empty
// name, while an empty reply gives none.
Result<std::optional<EditableName>> BoseHeadphones::deviceName() {
    const auto reply = readOptional(Bmap::Function::name);
    if (!reply) return fail(reply.error());
    if (!*reply || (*reply)->empty()) return std::optional<EditableName>();
    return std::optional<EditableName>(
        EditableName(repairedUTF8(ByteView(**reply).subspan(1)), nameBytes));
}

// The current name is read first because its EditableName decides whether the new one is
// acceptable; a headset without the function ends in invalidValue.
Status BoseHeadphones::setDeviceName(const std::string& name) {
    const auto current = deviceName();
    if (!current) return fail(current.error());
    if (!*current || !(*current)->accepts(name)) return fail(PeripheralError::invalidValue);
    const Bytes written(name.begin(), name.end());
    // The write sends the name alone, but the read-back has a byte in front, which is skipped. The
    // rest must match byte for byte, so a name the headset cut short fails the check.
    return write(Bmap::Function::name, written, [written](const Bytes& back) {
        return !back.empty() && std::ranges::equal(ByteView(back).subspan(1), written);
    });
}

// The reply is two id bytes, the action code, then the mask of offered actions. Exactly three
// bytes still make a button, with nothing offered.
Result<std::optional<BoseHeadphones::Button>> BoseHeadphones::button() {
    const auto reply = readOptional(Bmap::Function::button);
    if (!reply) return fail(reply.error());
    if (!*reply || (*reply)->size() < 3) return std::optional<Button>();
    const Bytes& bytes = **reply;
    Button read{.id = {bytes[0], bytes[1]}, .action = bytes[2], .offered = {}};
    // Codes without a known action are dropped here. inputLayout depends on this, since it
    // dereferences Bmap::action for each offered code.
    for (const int code : Bmap::bits(ByteView(bytes).subspan(3)))
        if (Bmap::action(code)) read.offered.push_back(code);
    return std::optional<Button>(std::move(read));
}

Result<std::optional<InputLayout>> BoseHeadphones::inputLayout() {
    const auto read = button();
    if (!read) return fail(read.error());
    if (!*read) return std::optional<InputLayout>();
    std::vector<InputAction> choices;
    for (const int code : (*read)->offered)
        choices.push_back(InputAction::device(*Bmap::action(code)));
    std::set<InputAction::Kind> editable;
    // With fewer than two actions there is nothing to switch to, so the slot is shown without
    // being editable.
    if (choices.size() >= 2) editable.insert(InputAction::Kind::device);
    return std::optional<InputLayout>(InputLayout(InputLayout::Fields{
        .sets = {InputSet{.id = 0, .kind = InputSet::Kind::profile, .ordinal = 1}},
        .activeSet = 0,
        .slots = {0},
        .editable = std::move(editable),
        .labels = {{0, SlotName{SlotLabel::action}}},
        .choices = std::move(choices),
        .isAccessible = true,
        .isSoftware = false,
        .allowsModifiers = true,
    }));
}

// A headset without the button gives notSupported here, whereas inputLayout reports it as an empty
// layout.
Result<InputTable> BoseHeadphones::inputTable(int set) {
    if (set != 0) return fail(PeripheralError::notSupported);
    const auto read = button();
    if (!read) return fail(read.error());
    if (!*read) return fail(PeripheralError::notSupported);
    return InputTable{0, {InputEntry{0, Bmap::shown((*read)->action)}}};
}

// The button is read anew for its id and its offered codes, both of which the write needs; a set
// or slot other than 0 is refused before that read.
Status BoseHeadphones::setInput(const InputEntry& entry, int set) {
    if (set != 0 || entry.slot != 0) return fail(PeripheralError::invalidValue);
    const auto read = button();
    if (!read) return fail(read.error());
    const auto wanted = entry.action.parameter<DeviceAction>();
    if (!*read || entry.action.kind() != InputAction::Kind::device || !wanted)
        return fail(PeripheralError::invalidValue);
    const Button& current = **read;
    // Goes from the wanted action back to its code by searching the offered ones; if two codes
    // gave the same action, the first would be taken.
    const auto code = std::ranges::find_if(
        current.offered, [&](int offered) { return Bmap::action(offered) == *wanted; });
    if (code == current.offered.end()) return fail(PeripheralError::invalidValue);
    const auto action = static_cast<std::uint8_t>(*code);
    return write(Bmap::Function::button, {current.id[0], current.id[1], action},
                 [id = current.id[0], action](const Bytes& back) {
                     return back.size() >= 3 && back[0] == id && back[2] == action;
                 });
}

// Reads the setting, derives the payload from that reply and sends it through write. Refusals
// marked unsent are those made before any write went out.
Status BoseHeadphones::rewrite(const Stored& key) {
    const auto rule = boseRewriteOf(key);
    if (!rule) return refusedUnsent(PeripheralError::notSupported);
    const auto reply = link_.exchange(Bmap::Request::get(rule->function));
    // A function the headset does not offer has nothing to write back.
    if (!reply && reply.error() == PeripheralError::notSupported)
        return refusedUnsent(PeripheralError::notSupported);
    if (!reply) return fail(reply.error());
    const auto payload = rule->payload(*reply);
    if (!payload) return refusedUnsent(PeripheralError::notSupported);
    // The whole reply must come back the same, including masks and leading bytes, which is
    // stricter than the setters' own checks. The reply is copied into the check because write
    // calls it after a second get.
    return write(rule->function, *payload,
                 [before = *reply](const Bytes& back) { return back == before; });
}

}  // namespace cobaltine::bose

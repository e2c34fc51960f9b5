/*
 * Converts key assignments to and from JSON text, changing one slot without rewriting its
 * neighbours. Reading and editing both start with members(), which cuts an object into views of
 * its written text: decode() turns these into pairs, while edited() passes them to object() to be
 * joined again. The views point into the caller's string, which must outlive them. assign() edits
 * inside the store's update and asks for the remap afterwards.
 */
#include "peripherals/input/Assignments.h"

#include <charconv>
#include <functional>
#include <limits>

#include <nlohmann/json.hpp>

namespace cobaltine {
namespace {

using Json = nlohmann::json;

// Both kinds are saved as the first number of a pair, so changing a value here would give stored
// pairs another meaning.
constexpr std::int64_t keyKind = 0;
constexpr std::int64_t mediaKind = 1;

// A slot written in decimal, nothing else around it.
std::optional<int> slotNumber(std::string_view text) {
    int slot = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), slot);
    // Text left over after the number, as in "7x", and a number too large for int are refused.
    // Leading zeros pass, so "07" and "7" name the same slot.
    if (error != std::errc{} || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return slot;
}

std::optional<std::int64_t> integer(const Json& value) {
    // The library counts unsigned numbers as integers too, and parses a non-negative literal as
    // unsigned. The cases are therefore split, and a value above the signed maximum gives none
    // instead of wrapping to a negative one.
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return static_cast<std::int64_t>(u);
    }
    return std::nullopt;
}

// A list of integers written as JSON; none for anything else.
std::optional<Assignments::Pair> pairOf(std::string_view text) {
    // With exceptions off, broken text parses to a discarded value, which is no array and so gives
    // none. An empty list passes here and is refused by action() for its size.
    const Json json = Json::parse(text, nullptr, false);
    if (!json.is_array()) return std::nullopt;
    Assignments::Pair pair;
    for (const Json& element : json) {
        const auto value = integer(element);
        if (!value) return std::nullopt;
        pair.push_back(*value);
    }
    return pair;
}

// One member of a JSON object as it is written.
struct Member {
    std::string_view name;   // quotes and escapes included
    std::string_view value;  // without the space around it
    std::string_view text;   // from the name to the end of the value
};

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Where the string whose opening quote is at `at` ends, past its closing quote.
std::size_t stringEnd(std::string_view text, std::size_t at) {
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    return std::string_view::npos;
}

// Where the value that starts at `at` ends, in text already known to be valid JSON.
std::size_t valueEnd(std::string_view text, std::size_t at) {
    // Counts the open brackets. In [1,{"a":"]"}] the depth goes 1, 2, 1, 0, and the bracket inside
    // the string is not counted because stringEnd() jumps over it.
    std::size_t depth = 0;
    for (std::size_t i = at; i < text.size();) {
        const char c = text[i];
        if (c == '"') {
            i = stringEnd(text, i);
            if (i == std::string_view::npos || depth == 0) return i;
            continue;
        }
        if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            // At depth 0 a closing bracket belongs to the enclosing object: in 12} the value ends
            // before the brace, which is left for members() to read.
            if (depth == 0) return i;
            if (--depth == 0) return i + 1;
        } else if (depth == 0 && (c == ',' || isSpace(c))) {
            return i;
        }
        ++i;
    }
    return depth == 0 ? text.size() : std::string_view::npos;
}

// The members of a JSON object in the order written; none when the text is no valid JSON object.
std::optional<std::vector<Member>> members(std::string_view text) {
    // The whole text is validated first, because valueEnd() only counts brackets and would not
    // notice bad syntax inside a value.
    if (!Json::accept(text)) return std::nullopt;
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    // The parser accepts a leading byte order mark, so the scan has to step over it as well.
    std::size_t i = text.starts_with(byteOrderMark) ? byteOrderMark.size() : 0;
    const auto skipSpace = [&] {
        while (i < text.size() && isSpace(text[i]))
            ++i;
    };
    const auto at = [&](char c) { return i < text.size() && text[i] == c; };
    skipSpace();
    if (!at('{')) return std::nullopt;
    ++i;
    skipSpace();
    std::vector<Member> result;
    // An empty object gives an empty list, which is distinct from none.
    if (at('}')) return result;
    while (at('"')) {
        const std::size_t nameStart = i, nameEnd = stringEnd(text, i);
        if (nameEnd == std::string_view::npos) return std::nullopt;
        i = nameEnd;
        skipSpace();
        if (!at(':')) return std::nullopt;
        ++i;
        skipSpace();
        const std::size_t valueStart = i, end = valueEnd(text, i);
        if (end == std::string_view::npos || end == valueStart) return std::nullopt;
        result.push_back({text.substr(nameStart, nameEnd - nameStart),
                          text.substr(valueStart, end - valueStart),
                          text.substr(nameStart, end - nameStart)});
        i = end;
        skipSpace();
        if (at('}')) return result;
        if (!at(',')) return std::nullopt;
        ++i;
        skipSpace();
    }
    return std::nullopt;
}

// The text of a member's name.
std::string name(const Member& member) {
    // Without escapes the name is what stands between the quotes.
    if (member.name.find('\\') == std::string_view::npos)
        return std::string(member.name.substr(1, member.name.size() - 2));
    const Json json = Json::parse(member.name, nullptr, false);
    return json.is_string() ? json.get<std::string>() : std::string();
}

std::string quoted(const std::string& text) {
    // Never throws: a text that is not UTF-8 is written with replacement characters.
    return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// An object of the members, without those `replaced` picks, and with `member` (a whole member's
// text), when given, in the place of the last of them, or last.
std::string object(const std::vector<Member>& members,
                   const std::function<bool(const Member&)>& replaced,
                   const std::optional<std::string>& member) {
    // Names may repeat, so the last match is found before anything is written. With slots 3, 5, 3
    // and slot 3 replaced, the first 3 is dropped, 5 is copied and the new text stands third.
    std::optional<std::size_t> last;
    for (std::size_t i = 0; i < members.size(); ++i)
        if (replaced(members[i])) last = i;
    std::string text = "{";
    const auto add = [&](std::string_view part) {
        if (text.size() > 1) text += ',';
        text += part;
    };
    for (std::size_t i = 0; i < members.size(); ++i) {
        // With no match `last` is empty and equals no index, so the loop copies every member and
        // the new one is appended after it.
        if (i == last && member)
            add(*member);
        else if (!replaced(members[i]))
            add(members[i].text);
    }
    if (!last && member) add(*member);
    return text + '}';
}

}  // namespace

std::optional<Assignments::Pair> Assignments::code(const InputAction& action) {
    if (action.kind() == InputAction::Kind::media)
        return Pair{mediaKind, *action.parameter<std::uint16_t>()};
    // A key with modifiers falls through to none, which assign() passes on as a removal.
    if (action.kind() == InputAction::Kind::key) {
        const auto stroke = *action.parameter<InputAction::Keystroke>();
        if (stroke.modifiers == 0) return Pair{keyKind, stroke.usage};
    }
    return std::nullopt;
}

std::optional<InputAction> Assignments::action(const Pair& pair) {
    if (pair.size() != 2) return std::nullopt;
    const std::int64_t kind = pair[0], value = pair[1];
    // The range is checked before the cast narrows the value: [0, 260] would otherwise turn into
    // usage 4.
    if (kind == keyKind && value >= 0 && value <= 0xFF)
        return InputAction::key(0, static_cast<std::uint8_t>(value));
    if (kind == mediaKind && value >= 0 && value <= 0xFFFF)
        return InputAction::media(static_cast<std::uint16_t>(value));
    return std::nullopt;
}

std::map<int, InputAction> Assignments::actions(const std::map<int, Pair>& pairs) {
    std::map<int, InputAction> result;
    for (const auto& [slot, pair] : pairs)
        if (auto a = action(pair)) result.emplace(slot, std::move(*a));
    return result;
}

Assignments::Table Assignments::decode(std::string_view data) {
    Table table;
    for (const Member& keyboard : members(data).value_or(std::vector<Member>{})) {
        std::map<int, Pair> pairs;
        for (const Member& member : members(keyboard.value).value_or(std::vector<Member>{})) {
            const auto slot = slotNumber(name(member));
            if (!slot) continue;
            // A malformed repeat also removes the earlier pair: after "4":[0,5] and then "4":"x",
            // slot 4 is left out, since the last one counts even when it cannot be read.
            if (auto pair = pairOf(member.value))
                pairs.insert_or_assign(*slot, std::move(*pair));
            else
                pairs.erase(*slot);
        }
        // A repeated keyboard replaces the earlier one whole; their slots are not merged.
        table.insert_or_assign(name(keyboard), std::move(pairs));
    }
    return table;
}

std::string Assignments::edited(const std::optional<std::string>& data,
                                const std::string& connection, int slot,
                                const std::optional<Pair>& pair) {
    const auto keyboards =
        data ? members(*data).value_or(std::vector<Member>{}) : std::vector<Member>{};
    const auto isKeyboard = [&](const Member& m) { return name(m) == connection; };
    std::vector<Member> slots;
    // For a repeated keyboard the last one's slots remain, the same ones decode() would read. A
    // value that is no object gives no slots, so the entry starts empty.
    for (const Member& keyboard : keyboards)
        if (isKeyboard(keyboard)) slots = members(keyboard.value).value_or(std::vector<Member>{});

    const auto isSlot = [&](const Member& m) { return slotNumber(name(m)) == slot; };
    std::optional<std::string> assignment;
    // Slot 3 with the pair {0, 4} becomes "3":[0,4]. Without a pair this stays empty, and object()
    // then only drops the slot.
    if (pair) assignment = quoted(std::to_string(slot)) + ':' + Json(*pair).dump();
    const std::string entry = object(slots, isSlot, assignment);
    std::optional<std::string> keyboard;
    // When the last slot was removed the entry is "{}", so no member is made and object() drops
    // the keyboard too.
    if (entry != "{}") keyboard = quoted(connection) + ':' + entry;
    return object(keyboards, isKeyboard, keyboard);
}

std::map<int, InputAction> Assignments::assigned() {
    const auto data = store_->data(defaultsKey);
    if (!data) return {};
    const Table stored = decode(*data);
    const auto it = stored.find(connection_);
    return it == stored.end() ? std::map<int, InputAction>{} : actions(it->second);
}

void Assignments::assign(const std::optional<InputAction>& action, int slot) {
    const std::optional<Pair> pair = action ? code(*action) : std::nullopt;
    // The edit works on the text the update hands over, not on a copy read earlier, which could
    // lack another keyboard's newer assignment.
    store_->update(defaultsKey, [&](const std::optional<std::string>& data) {
        return edited(data, connection_, slot, pair);
    });
    // Comes after the update, since a remap made before it would work from the old assignments.
    store_->remap(connection_);
}

}  // namespace cobaltine

#include "peripherals/input/Assignments.h"

#include <charconv>
#include <limits>

#include <nlohmann/json.hpp>

namespace cobaltine {
namespace {

using Json = nlohmann::json;

constexpr std::int64_t keyKind = 0;
constexpr std::int64_t mediaKind = 1;

// A slot written in decimal, nothing else around it.
std::optional<int> slotNumber(std::string_view text) {
    int slot = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), slot);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return slot;
}

std::optional<std::int64_t> integer(const Json& value) {
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return static_cast<std::int64_t>(u);
    }
    return std::nullopt;
}

}  // namespace

std::optional<Assignments::Pair> Assignments::code(const InputAction& action) {
    if (action.kind() == InputAction::Kind::media)
        return Pair{mediaKind, *action.parameter<std::uint16_t>()};
    if (action.kind() == InputAction::Kind::key) {
        const auto stroke = *action.parameter<InputAction::Keystroke>();
        if (stroke.modifiers == 0) return Pair{keyKind, stroke.usage};
    }
    return std::nullopt;
}

std::optional<InputAction> Assignments::action(const Pair& pair) {
    if (pair.size() != 2) return std::nullopt;
    const std::int64_t kind = pair[0], value = pair[1];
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

std::optional<Assignments::Table> Assignments::decode(std::string_view data) {
    const Json json = Json::parse(data, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    Table table;
    for (const auto& [connection, slots] : json.items()) {
        if (!slots.is_object()) return std::nullopt;
        auto& pairs = table[connection];
        for (const auto& [slotText, list] : slots.items()) {
            const auto slot = slotNumber(slotText);
            if (!slot || !list.is_array()) return std::nullopt;
            Pair pair;
            for (const Json& element : list) {
                const auto value = integer(element);
                if (!value) return std::nullopt;
                pair.push_back(*value);
            }
            pairs[*slot] = std::move(pair);
        }
    }
    return table;
}

std::string Assignments::encode(const Table& table) {
    Json json = Json::object();
    for (const auto& [connection, pairs] : table) {
        Json slots = Json::object();
        for (const auto& [slot, pair] : pairs)
            slots[std::to_string(slot)] = pair;
        json[connection] = std::move(slots);
    }
    // Never throws: a text that is not UTF-8 is written with replacement characters.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Assignments::Table Assignments::table() {
    const auto data = store_->data(defaultsKey);
    if (!data) return {};
    return decode(*data).value_or(Table{});
}

std::map<int, InputAction> Assignments::assigned() {
    const Table stored = table();
    const auto it = stored.find(connection_);
    return it == stored.end() ? std::map<int, InputAction>{} : actions(it->second);
}

void Assignments::assign(const std::optional<InputAction>& action, int slot) {
    Table stored = table();
    const std::optional<Pair> pair = action ? code(*action) : std::nullopt;
    auto& pairs = stored[connection_];
    if (pair)
        pairs.insert_or_assign(slot, *pair);
    else
        pairs.erase(slot);
    if (pairs.empty()) stored.erase(connection_);
    store_->setData(defaultsKey, encode(stored));
    store_->remap(connection_);
}

}  // namespace cobaltine

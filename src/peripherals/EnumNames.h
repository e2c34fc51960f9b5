#pragma once
// The name-table pattern for enumerations whose cases have a text form (stored on disk, compared
// across components, shown in reports). Each such enum specialises EnumNames with one constexpr
// table in declaration order; toText, fromText and allCases then work for it:
//
//   enum class Fruit { apple, pear };
//   template <> struct EnumNames<Fruit> {
//       static constexpr std::array cases{NamedCase{Fruit::apple, "apple"},
//                                         NamedCase{Fruit::pear, "pear"}};
//   };
//
// fromText is exact (case-sensitive); an unknown text gives none.
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace cobaltine {

template <class E>
struct NamedCase {
    E value;
    std::string_view text;
};
template <class E>
NamedCase(E, const char*) -> NamedCase<E>;

template <class E>
struct EnumNames;

template <class E>
concept NamedEnum = requires {
    EnumNames<E>::cases;
};

template <NamedEnum E>
[[nodiscard]] constexpr std::string_view toText(E value) {
    for (const auto& c : EnumNames<E>::cases)
        if (c.value == value) return c.text;
    return {};
}

template <NamedEnum E>
[[nodiscard]] constexpr std::optional<E> fromText(std::string_view text) {
    for (const auto& c : EnumNames<E>::cases)
        if (c.text == text) return c.value;
    return std::nullopt;
}

template <NamedEnum E>
[[nodiscard]] constexpr auto allCases() {
    constexpr auto& table = EnumNames<E>::cases;
    std::array<E, table.size()> result{};
    for (std::size_t i = 0; i < table.size(); ++i)
        result[i] = table[i].value;
    return result;
}

// Position of a case in declaration order (the table's order).
template <NamedEnum E>
[[nodiscard]] constexpr std::size_t caseIndex(E value) {
    constexpr auto& table = EnumNames<E>::cases;
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].value == value) return i;
    return table.size();
}

}  // namespace cobaltine

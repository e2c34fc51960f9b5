#pragma once
// DBusValue: one value of a D-Bus message as plain data, so that what BlueZ sent can leave the
// bus thread (an sd-bus message may only be touched there) and be read anywhere. `signature` is
// the value's complete D-Bus type ("b", "ay", "a{sv}", "v"); containers (arrays, structs, dict
// entries, variants) keep their parts in `items`.
//
// The accessors answer only for the exact type they name and give nothing otherwise: what BlueZ
// sends is outside input, and a value of an unexpected type is ignored by its reader, never
// converted.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "peripherals/Bytes.h"

struct sd_bus_message;

namespace cobaltine {

struct DBusValue {
    std::string signature;
    // A boolean or an unsigned integer; a signed integer; a double; a string, object path or
    // signature; nothing for containers.
    std::variant<std::monostate, std::uint64_t, std::int64_t, double, std::string> scalar{};
    std::vector<DBusValue> items{};

    [[nodiscard]] std::optional<bool> boolean() const;
    [[nodiscard]] std::optional<std::uint8_t> byte() const;
    [[nodiscard]] std::optional<std::string> string() const;                // "s"
    [[nodiscard]] std::optional<std::string> path() const;                  // "o"
    [[nodiscard]] std::optional<std::vector<std::string>> strings() const;  // "as"
    [[nodiscard]] std::optional<Bytes> bytes() const;                       // "ay"
    // The value a variant holds; itself for anything else.
    [[nodiscard]] const DBusValue& unboxed() const;
    // The entries of a dictionary keyed by strings or object paths ("a{s…}", "a{o…}"), in order.
    [[nodiscard]] std::optional<std::vector<std::pair<std::string, const DBusValue*>>> entries()
        const;

    // Reads every remaining value of the message's current container. Returns false when the
    // message cannot be read to its end (sd-bus already checked it against its signature).
    [[nodiscard]] static bool readAll(sd_bus_message* message, std::vector<DBusValue>& values);
};

}  // namespace cobaltine

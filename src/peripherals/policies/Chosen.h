#pragma once
// Chosen: a setting value the user chose, remembered per connection so that it can be shown again
// and written again to a device that does not keep it. The application stores a map from the
// setting's name to the JSON form of its chosen value.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "peripherals/JsonDecoded.h"

namespace cobaltine {

class Chosen {
  public:
    // A level, a DPI, a rate in hertz or a profile number.
    [[nodiscard]] static Chosen number(std::int64_t value) {
        return Chosen(Value(std::in_place_index<0>, value));
    }
    // An on/off setting.
    [[nodiscard]] static Chosen flag(bool value) {
        return Chosen(Value(std::in_place_index<1>, value));
    }
    // A text setting (the device's name).
    [[nodiscard]] static Chosen text(std::string value) {
        return Chosen(Value(std::in_place_index<2>, std::move(value)));
    }

    // The payload when the value is of that case, else none.
    [[nodiscard]] std::optional<std::int64_t> number() const;
    [[nodiscard]] std::optional<bool> flag() const;
    [[nodiscard]] std::optional<std::string> text() const;

    // {"number":{"_0":5}}, {"flag":{"_0":true}}, {"text":{"_0":"Name"}}.
    [[nodiscard]] nlohmann::ordered_json toJson() const;
    // Members other than the case names (outside) and "_0" (inside) are ignored; none or more
    // than one case name fails with "Invalid number of keys found, expected one.".
    [[nodiscard]] static JsonDecoded<Chosen> fromJson(const nlohmann::ordered_json& json);

    // Same case and equal payload.
    friend bool operator==(const Chosen&, const Chosen&) = default;

  private:
    // In case order: number, flag, text.
    using Value = std::variant<std::int64_t, bool, std::string>;
    explicit Chosen(Value value) : value_(std::move(value)) {}
    Value value_;
};

}  // namespace cobaltine

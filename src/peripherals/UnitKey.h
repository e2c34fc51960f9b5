#pragma once
// UnitKey: one physical unit. Its `text` names the unit's files, so the same unit seen over a
// cable, a receiver and Bluetooth (different product ids) keeps one text when it has a serial.
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace cobaltine {

class UnitKey {
  public:
    // Serials beginning with one of these are factory filler, not unit serials.
    static constexpr std::array<std::string_view, 1> fillerPrefixes{"RTKBee"};

    // Cleans the serial: keeps ASCII letters and digits only; an empty, all-"0" or filler serial
    // becomes absent.
    UnitKey(int vendor, int product, std::optional<std::string_view> serial);

    int vendor;
    int product;
    std::optional<std::string> serial;

    // "1532-PM2201H1234567" with a serial, "46d-c539-shared" without.
    [[nodiscard]] std::string text() const;
    [[nodiscard]] bool isShared() const { return !serial.has_value(); }
    // Both have serials, same vendor and serial; products are not compared.
    [[nodiscard]] bool isSameUnit(const UnitKey& other) const;

    // The cleaning rule on its own.
    [[nodiscard]] static std::optional<std::string> cleanedSerial(std::string_view serial);

    friend bool operator==(const UnitKey&, const UnitKey&) = default;
};

}  // namespace cobaltine

template <>
struct std::hash<cobaltine::UnitKey> {
    std::size_t operator()(const cobaltine::UnitKey& key) const noexcept;
};

#pragma once
// UnitKey: one physical unit. Its `text` names the unit's files, so the same unit seen over a
// cable, a receiver and Bluetooth (different product ids) keeps one text when it has a serial.
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "peripherals/device/Connection.h"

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

    // The entries reached over the best connection of their unit: an entry is dropped when
    // another entry of the same unit (same vendor and serial; products differ between a cable, a
    // receiver and Bluetooth) has a better connection, wired before wireless before bluetooth
    // before none. Entries without a unit key or serial are kept; order is kept.
    template <class Entry, class UnitOf, class ConnectionOf>
    [[nodiscard]] static std::vector<Entry> entries(const std::vector<Entry>& entries, UnitOf unit,
                                                    ConnectionOf connection);

    friend bool operator==(const UnitKey&, const UnitKey&) = default;
};

template <class Entry, class UnitOf, class ConnectionOf>
std::vector<Entry> UnitKey::entries(const std::vector<Entry>& entries, UnitOf unit,
                                    ConnectionOf connection) {
    struct Seen {
        std::optional<UnitKey> unit;
        int rank;
    };
    std::vector<Seen> seen;
    seen.reserve(entries.size());
    for (const Entry& entry : entries) {
        const std::optional<Connection> via = connection(entry);
        seen.push_back(Seen{unit(entry), via ? static_cast<int>(*via) : 3});
    }
    std::vector<Entry> kept;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        bool isBeaten = false;
        for (std::size_t j = 0; j < entries.size() && !isBeaten; ++j)
            isBeaten = seen[j].rank < seen[i].rank && seen[i].unit && seen[j].unit &&
                       seen[i].unit->isSameUnit(*seen[j].unit);
        if (!isBeaten) kept.push_back(entries[i]);
    }
    return kept;
}

}  // namespace cobaltine

template <>
struct std::hash<cobaltine::UnitKey> {
    std::size_t operator()(const cobaltine::UnitKey& key) const noexcept;
};

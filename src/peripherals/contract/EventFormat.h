#pragma once
// EventFormat: what the reports of a device's vendor event channel look like. Written into
// drivers: a format that breaks its requirements stops the program.
#include <cstdint>
#include <map>
#include <set>

#include "peripherals/Bytes.h"
#include "peripherals/contract/HIDUsage.h"

namespace cobaltine {

class EventFormat {
  public:
    // The key of the one report of a channel whose reports carry no id.
    static constexpr std::uint8_t unnumbered = 0;

    using Fields = std::map<int, std::set<std::uint8_t>>;  // byte offset -> values allowed there

    // Numbered reports: requires a vendor page, at least one report, no id 0 and every length
    // above 1.
    EventFormat(HIDUsage channel, std::map<std::uint8_t, int> reports);
    // One report without id, recognised by the values at fixed offsets: requires a vendor page,
    // length above 1, a field at offset 0, every offset below the length and no empty value set.
    EventFormat(HIDUsage channel, int length, Fields fields);

    [[nodiscard]] HIDUsage channel() const { return channel_; }
    [[nodiscard]] const std::map<std::uint8_t, int>& reports() const { return reports_; }
    [[nodiscard]] const Fields& fields() const { return fields_; }

    [[nodiscard]] bool accepts(ByteView report) const;

    friend bool operator==(const EventFormat&, const EventFormat&) = default;

  private:
    HIDUsage channel_;
    std::map<std::uint8_t, int> reports_;
    Fields fields_;
};

}  // namespace cobaltine

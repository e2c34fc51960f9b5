#pragma once
// FeatureFormat: the feature reports a device speaks, each with its exact length (id byte
// included). Written into drivers: a format that breaks its requirements stops the program.
#include <cstdint>
#include <map>

#include "peripherals/Bytes.h"

namespace cobaltine {

class FeatureFormat {
  public:
    // Requires at least one report, no report id 0 and every length above 1.
    explicit FeatureFormat(std::map<std::uint8_t, int> reports);

    [[nodiscard]] const std::map<std::uint8_t, int>& reports() const { return reports_; }

    // The report is not empty and its length is the one listed for its first byte.
    [[nodiscard]] bool accepts(ByteView report) const;

    friend bool operator==(const FeatureFormat&, const FeatureFormat&) = default;

  private:
    std::map<std::uint8_t, int> reports_;
};

}  // namespace cobaltine

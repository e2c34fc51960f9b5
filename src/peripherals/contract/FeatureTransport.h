#pragma once
// FeatureTransport: a device's feature reports, whose first byte is the report id. Fails with the
// implementation's own errors (AnyError); exchanges map them.
#include <cstdint>

#include "peripherals/Bytes.h"
#include "peripherals/contract/AnyError.h"

namespace cobaltine {

class FeatureTransport {
  public:
    virtual ~FeatureTransport() = default;

    // Reads the feature report `reportID`, asking for `length` bytes; the reply begins with the
    // id and may be shorter than asked.
    [[nodiscard]] virtual AnyResult<Bytes> feature(std::uint8_t reportID, int length) = 0;
    // Writes one feature report whose first byte is its id.
    [[nodiscard]] virtual AnyStatus setFeature(ByteView report) = 0;
};

}  // namespace cobaltine

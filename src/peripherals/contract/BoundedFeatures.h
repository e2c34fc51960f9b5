#pragma once
// BoundedFeatures: a guard a driver puts between itself and a feature transport it does not fully
// own, so that only the declared reports, at their declared lengths, ever reach the device.
#include <cstdint>
#include <map>
#include <memory>

#include "peripherals/contract/FeatureTransport.h"
#include "peripherals/contract/SystemError.h"

namespace cobaltine {

class BoundedFeatures final : public FeatureTransport {
  public:
    BoundedFeatures(std::shared_ptr<FeatureTransport> transport,
                    std::map<std::uint8_t, int> reports);

    // The error of a refused access (BoundedFeatures.Refused): the device was not touched.
    [[nodiscard]] static SystemError refused();

    [[nodiscard]] const std::map<std::uint8_t, int>& reports() const { return reports_; }

    // Allowed when the id is listed with at least `length` bytes.
    [[nodiscard]] AnyResult<Bytes> feature(std::uint8_t reportID, int length) override;
    // Allowed when the report is not empty and its id is listed with exactly its length.
    [[nodiscard]] AnyStatus setFeature(ByteView report) override;

  private:
    std::shared_ptr<FeatureTransport> transport_;
    std::map<std::uint8_t, int> reports_;
};

}  // namespace cobaltine

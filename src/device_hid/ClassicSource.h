#pragma once
// ClassicSource: the device source of paired classic Bluetooth devices ("classic"), made with the
// catalogues' classic profiles. It does not watch the system yet: it lists no candidate, opens
// nothing (HIDError::notFound), and hearing that access was asked for does nothing.
#include <memory>
#include <string>
#include <vector>

#include "peripherals/contract/ClassicProfile.h"
#include "peripherals/contract/DeviceSource.h"

namespace cobaltine {

class ClassicSource final : public DeviceSource {
  public:
    static constexpr std::string_view sourceID = "classic";

    explicit ClassicSource(std::vector<ClassicProfile> profiles);

    [[nodiscard]] const std::vector<ClassicProfile>& profiles() const { return profiles_; }

    [[nodiscard]] std::string id() const override { return std::string(sourceID); }
    void start(OnChange onChange) override;
    [[nodiscard]] AnyResult<std::shared_ptr<Peripheral>> peripheral(
        const DeviceCandidate& candidate) override;
    [[nodiscard]] std::vector<HIDInterface> interfaces(const DeviceCandidate& candidate) override;
    [[nodiscard]] std::vector<std::string> detection(const DeviceCandidate& candidate) override;

    // Called after the user was asked for Bluetooth access.
    void accessRequested();

  private:
    std::vector<ClassicProfile> profiles_;
};

}  // namespace cobaltine

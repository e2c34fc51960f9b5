#pragma once
// FakeSource: a device source whose candidates, device objects, interfaces and detection lines a
// test scripts. `report` hands a candidate list to the listener given at start, as a real source
// does from its own thread; the other answers are looked up by candidate id and may be asked from
// any thread (the store opens candidates off the main executor).
//
//   auto source = std::make_shared<FakeSource>("hid");
//   source->answer(candidate, device);             // or an error
//   ... store.start() ...
//   source->report({candidate});
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "peripherals/contract/AnyError.h"
#include "peripherals/contract/DeviceSource.h"
#include "peripherals/device/Peripheral.h"

namespace cobaltine::testing {

class FakeSource final : public DeviceSource {
  public:
    explicit FakeSource(std::string id) : id_(std::move(id)) {}

    // Scripting. A candidate without an answer fails to open with `failure`.
    void answer(const DeviceCandidate& candidate, AnyResult<std::shared_ptr<Peripheral>> answer);
    void setInterfaces(const DeviceCandidate& candidate, std::vector<HIDInterface> interfaces);
    void setDetection(const DeviceCandidate& candidate, std::vector<std::string> lines);
    // Hands the list to the listener; false when the source was not started.
    bool report(std::vector<DeviceCandidate> candidates);

    [[nodiscard]] bool isStarted() const;
    // The candidates `peripheral` was asked for, in order.
    [[nodiscard]] std::vector<DeviceCandidate> opened() const;

    // DeviceSource
    [[nodiscard]] std::string id() const override { return id_; }
    void start(OnChange onChange) override;
    [[nodiscard]] AnyResult<std::shared_ptr<Peripheral>> peripheral(
        const DeviceCandidate& candidate) override;
    [[nodiscard]] std::vector<HIDInterface> interfaces(const DeviceCandidate& candidate) override;
    [[nodiscard]] std::vector<std::string> detection(const DeviceCandidate& candidate) override;

  private:
    const std::string id_;
    mutable std::mutex lock_;
    OnChange onChange_;
    std::map<std::uint64_t, AnyResult<std::shared_ptr<Peripheral>>> answers_;
    std::map<std::uint64_t, std::vector<HIDInterface>> interfaces_;
    std::map<std::uint64_t, std::vector<std::string>> detection_;
    std::vector<DeviceCandidate> opened_;
};

}  // namespace cobaltine::testing

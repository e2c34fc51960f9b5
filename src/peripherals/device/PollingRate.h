#pragma once
// PollingRate: the report rate of a mouse or keyboard: the rates offered, the device's own list
// and the current rate.
#include <optional>
#include <vector>

namespace cobaltine {

class PollingRate {
  public:
    // None when hertz < 1. `listed` is the given options sorted without duplicates; `options`
    // the same with hertz added. An empty option list gives a rate offering only hertz.
    [[nodiscard]] static std::optional<PollingRate> make(std::vector<int> options, int hertz);

    // Every rate offered, the current one included, ascending, unique.
    [[nodiscard]] const std::vector<int>& options() const { return options_; }
    // The device's own list, ascending, unique.
    [[nodiscard]] const std::vector<int>& listed() const { return listed_; }
    // The current rate is one the device itself lists.
    [[nodiscard]] bool isListed() const;

    int hertz;  // the current rate

    friend bool operator==(const PollingRate&, const PollingRate&) = default;

  private:
    PollingRate(std::vector<int> options, std::vector<int> listed, int hertz)
        : hertz(hertz), options_(std::move(options)), listed_(std::move(listed)) {}

    std::vector<int> options_;
    std::vector<int> listed_;
};

}  // namespace cobaltine

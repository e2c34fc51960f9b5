#pragma once
// SnapTap: whether snap tap is on, and the two keys it joins.
#include <optional>
#include <vector>

namespace cobaltine {

class SnapTap {
  public:
    // A pair must hold two different keys, neither 0; without a pair snap tap can only be off.
    [[nodiscard]] static std::optional<SnapTap> make(bool isOn,
                                                     std::optional<std::vector<int>> pair);

    [[nodiscard]] bool isOn() const { return isOn_; }
    // The ids of the two keys, in the order given (equality compares them in order).
    [[nodiscard]] const std::optional<std::vector<int>>& pair() const { return pair_; }

    // On, with a pair whose keys are exactly the given keys (order and repetition aside).
    [[nodiscard]] bool joins(const std::vector<int>& keys) const;

    friend bool operator==(const SnapTap&, const SnapTap&) = default;

  private:
    SnapTap(bool isOn, std::optional<std::vector<int>> pair)
        : isOn_(isOn), pair_(std::move(pair)) {}

    bool isOn_;
    std::optional<std::vector<int>> pair_;
};

}  // namespace cobaltine

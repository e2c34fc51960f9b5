#include "peripherals/input/KeyboardArrangement.h"

#include <algorithm>
#include <optional>

namespace cobaltine {

std::vector<int> KeyboardArrangement::slots() const {
    std::vector<int> result;
    result.reserve(keys.size());
    for (const Key& key : keys)
        result.push_back(key.slot);
    for (const Cluster& cluster : clusters)
        result.insert(result.end(), cluster.slots.begin(), cluster.slots.end());
    return result;
}

namespace {

// The largest of the edges seen, 0 when none was seen (a drawing placed left of or above the
// origin still reports its own edge).
class LargestEdge {
  public:
    void add(double edge) { largest_ = largest_ ? std::max(*largest_, edge) : edge; }
    [[nodiscard]] double value() const { return largest_.value_or(0); }

  private:
    std::optional<double> largest_;
};

}  // namespace

double KeyboardArrangement::width() const {
    LargestEdge edge;
    for (const Key& key : keys)
        edge.add(key.x + key.width);
    for (const Cluster& cluster : clusters)
        edge.add(cluster.x + cluster.width);
    return edge.value();
}

double KeyboardArrangement::height() const {
    LargestEdge edge;
    for (const Key& key : keys)
        edge.add(key.y + key.height);
    for (const Cluster& cluster : clusters)
        edge.add(cluster.y + 1);
    return edge.value();
}

}  // namespace cobaltine

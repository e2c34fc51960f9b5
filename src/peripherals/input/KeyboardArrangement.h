#pragma once
// KeyboardArrangement: the drawing of a keyboard's keys, so the editor can show each key where it
// sits. Coordinates and sizes are in key units (a plain key is 1 by 1); x grows to the right and
// y downwards.
#include <map>
#include <string>
#include <vector>

#include "peripherals/input/InputAction.h"

namespace cobaltine {

struct KeyboardArrangement {
    struct Key {
        int slot = 0;
        double x = 0;
        double y = 0;
        double width = 1;
        double height = 1;
        // Above 0 the key is L-shaped, as an ISO Return: the upper part spans the full width,
        // the lower part starts this far to the right of x.
        double lowerInset = 0;

        friend bool operator==(const Key&, const Key&) = default;
    };

    // Controls drawn apart from the key rows, such as a dial.
    struct Cluster {
        std::vector<int> slots{};
        double x = 0;
        double y = 0;
        double width = 0;
        double size = 0;  // the side of the square the control is drawn in
        bool isDial = false;

        friend bool operator==(const Cluster&, const Cluster&) = default;
    };

    std::vector<Key> keys{};
    std::vector<Cluster> clusters{};
    std::map<int, std::string> legends{};  // per slot, the legend printed on the key
    std::map<int, InputAction> caps{};     // per slot, the action the key's cap stands for

    // The slots of the keys in order, then those of each cluster in cluster order.
    [[nodiscard]] std::vector<int> slots() const;
    // The largest right edge over keys and clusters; 0 when there are neither.
    [[nodiscard]] double width() const;
    // The largest bottom edge over keys and clusters (a cluster counts one unit high whatever
    // its size); 0 when there are neither.
    [[nodiscard]] double height() const;

    friend bool operator==(const KeyboardArrangement&, const KeyboardArrangement&) = default;
};

}  // namespace cobaltine

#pragma once
// ViaModels: the VIA keyboards the full driver knows, keyed by the product id of the keyboard in
// use: each model's name, the drawing of its keys with the matrix slot of each, the named
// functions of its vendor keycodes, the names of its layers and its Bluetooth product id. Built
// once on first use and never changed; safe to read from any thread.
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "peripherals/contract/Sourced.h"
#include "peripherals/input/KeyFunction.h"
#include "peripherals/input/KeyboardArrangement.h"

namespace cobaltine::via {

struct ViaModels {
    struct Model {
        std::string name;  // without the brand
        KeyboardArrangement arrangement;
        std::vector<std::optional<KeyFunction>> named;  // entry i: vendor keycode 0x7E00 + i
        Sourced<std::vector<std::string>> layers;
        std::optional<Sourced<int>> bluetooth;  // the product id over Bluetooth LE

        // The indexes of the layers that begin a run of equal names: the base layers, from
        // which the others are reached as function layers.
        [[nodiscard]] std::vector<int> baseLayers() const;

        friend bool operator==(const Model&, const Model&) = default;
    };

    // One entry of a drawing row.
    struct Key {
        int slot;
        double width = 1;
        double height = 1;
        double lowerInset = 0;
    };
    struct Gap {
        double width;
    };
    struct Below {  // a key for the slot under the previous key
        int slot;
    };
    using Cap = std::variant<Key, Gap, Below>;

    // The drawing of rows of caps: row r lies at y = r, x runs from 0 along the row.
    [[nodiscard]] static KeyboardArrangement arrangement(const std::vector<std::vector<Cap>>& rows);

    // The known models by product id (vendor 0x3434 implied).
    [[nodiscard]] static const std::map<int, Model>& all();
    // The named functions of Keychron's vendor keycodes.
    [[nodiscard]] static const std::vector<std::optional<KeyFunction>>& keychronNamed();
};

}  // namespace cobaltine::via

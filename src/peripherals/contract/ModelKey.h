#pragma once
// ModelKey: the identity of a device model for what the program learns of it (findings): product,
// firmware text and connection. Its text names the model's findings file.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "peripherals/contract/ProductID.h"
#include "peripherals/device/Connection.h"

namespace cobaltine {

struct ModelKey {
    // An absent firmware is kept as the empty text.
    ModelKey(ProductID product, std::optional<std::string> firmware,
             std::optional<Connection> connection)
        : product(product), firmware(std::move(firmware).value_or("")), connection(connection) {}

    ProductID product;
    std::string firmware;
    std::optional<Connection> connection;

    [[nodiscard]] bool hasFirmware() const { return !firmware.empty(); }
    // "46d-c539-wired-e3b0c44298fc1c14": vendor and product in lowercase hex, the connection or
    // "unknown", and the storage key of the firmware text (also when it is empty).
    [[nodiscard]] std::string text() const;

    friend bool operator==(const ModelKey&, const ModelKey&) = default;
};

}  // namespace cobaltine

template <>
struct std::hash<cobaltine::ModelKey> {
    std::size_t operator()(const cobaltine::ModelKey& key) const noexcept;
};

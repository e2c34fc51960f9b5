#pragma once
// PeripheralIdentity: who a device is, as identify() reports it, and the texts that key its
// files and settings.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "peripherals/contract/ConnectionKey.h"
#include "peripherals/contract/ProductID.h"
#include "peripherals/contract/UnitKey.h"
#include "peripherals/device/Connection.h"
#include "peripherals/device/PeripheralKind.h"

namespace cobaltine {

struct PeripheralIdentity {
    std::optional<std::string> name;          // the model name to show
    std::optional<Connection> connection;     // how this object reaches the device
    std::optional<std::string> firmware;      // firmware version text
    std::optional<std::string> serialNumber;  // as the device reports it
    PeripheralKind kind = PeripheralKind::unknown;
    bool isRecognized = false;  // the driver knows this exact model
    std::optional<ProductID> product;
    std::optional<UnitKey> unit;  // the physical unit, when the driver can tell it

    // The name without one leading brand ("Razer Viper" -> "Viper"); empty brands are skipped,
    // the first brand followed by a space in the name (ignoring letter case) is removed.
    [[nodiscard]] static std::string modelName(std::string_view name,
                                               const std::vector<std::string>& brands);
    // The first 8 bytes of the SHA-256 of the text's UTF-8 bytes in lowercase hex: 16 characters.
    [[nodiscard]] static std::string storageKey(std::string_view text);
    // The storage key of the serial number when there is one, else of the caller's fallback.
    [[nodiscard]] ConnectionKey connectionKey(std::string_view fallback) const;

    friend bool operator==(const PeripheralIdentity&, const PeripheralIdentity&) = default;
};

}  // namespace cobaltine

#pragma once
// ProtocolEntry: one configuration protocol on the protocols page, with the devices it was tried
// on. Entries of the same name and company from several catalogues merge into one.
#include <optional>
#include <string>
#include <vector>

#include "peripherals/contract/TestedDevice.h"
#include "peripherals/device/Connection.h"
#include "peripherals/device/PeripheralKind.h"

namespace cobaltine {

struct ProtocolEntry {
    // Stops the program unless: name and company are not empty, the identifier is absent or not
    // empty, there is at least one kind (none unknown) and one connection, and every tested
    // device's kind and connection are listed.
    ProtocolEntry(std::string name, std::string company, std::optional<std::string> identifier,
                  std::vector<PeripheralKind> kinds, std::vector<Connection> connections,
                  std::vector<TestedDevice> tested);

    std::string name;
    std::string company;
    std::optional<std::string> identifier;
    std::vector<PeripheralKind> kinds;
    std::vector<Connection> connections;
    std::vector<TestedDevice> tested;

    // The entries of several catalogues merged by name and company, in order of first
    // appearance.
    [[nodiscard]] static std::vector<ProtocolEntry> merged(
        const std::vector<ProtocolEntry>& entries);

    friend bool operator==(const ProtocolEntry&, const ProtocolEntry&) = default;
};

}  // namespace cobaltine

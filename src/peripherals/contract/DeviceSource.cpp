/*
 * Condenses a device's interfaces into one revision text or one declared kind. The overloads
 * taking a source ask it for the interfaces and hand them to the span versions.
 */
#include "peripherals/contract/DeviceSource.h"

#include <algorithm>

#include "peripherals/contract/DeclaredKind.h"

namespace cobaltine {

std::optional<std::string> revision(std::span<const HIDInterface> interfaces) {
    std::optional<std::string> text;
    int version = 0;
    for (const HIDInterface& interface : interfaces) {
        // Compared as text, character by character: "0110" beats "0109".
        if (!interface.revision.empty() && (!text || interface.revision > *text))
            text = interface.revision;
        version = std::max(version, interface.version);
    }
    if (text) return text;
    // Reached only without a text: versions 0 and 272 give "272".
    if (version > 0) return std::to_string(version);
    return std::nullopt;
}

std::optional<PeripheralKind> declaredKind(DeviceSource& source, const DeviceCandidate& candidate) {
    return declared(source.interfaces(candidate));
}

std::optional<std::string> revision(DeviceSource& source, const DeviceCandidate& candidate) {
    return revision(source.interfaces(candidate));
}

}  // namespace cobaltine

/*
 * Turns the raw properties of a HID node into display-ready values. Text is decoded from UTF-8 and
 * filtered by Unicode general category, while usages and report sizes are worked out from the
 * report descriptor by HIDInterface itself. The functions keep no state, and only the battery
 * lookup goes back to the backend.
 */
#include "device_hid/HIDProperties.h"

#include <unicode/uchar.h>

#include <utility>

#include "device_hid/Utf8.h"

namespace cobaltine::HIDProperties {

namespace {

constexpr std::uint32_t shownCategories =
    U_GC_L_MASK | U_GC_MN_MASK | U_GC_MC_MASK | U_GC_N_MASK | U_GC_P_MASK | U_GC_S_MASK;
// Marks are left out here, so a combining accent that may be shown in a name is dropped from a
// serial number.
constexpr std::uint32_t alphanumericCategories = U_GC_L_MASK | U_GC_N_MASK;

// ICU gives each scalar exactly one general category; U_MASK turns it into a single bit, so one
// AND tests it against a whole set.
bool isIn(char32_t scalar, std::uint32_t categories) {
    return (U_MASK(u_charType(static_cast<UChar32>(scalar))) & categories) != 0;
}

// `text` with only the scalars that `keep` accepts, at most `limit` of them.
template <class Keep>
std::string filtered(std::string_view text, std::size_t limit, Keep keep) {
    std::string kept;
    std::size_t count = 0;
    for (const char32_t scalar : utf8::decode(text)) {
        // Only kept scalars count towards the limit: with a limit of 2, a tab followed by "abc"
        // gives "ab".
        if (count == limit) break;
        if (!keep(scalar)) continue;
        utf8::append(kept, scalar);
        ++count;
    }
    return kept;
}

}  // namespace

std::string printable(std::string_view text) {
    return filtered(text, shownLength,
                    [](char32_t s) { return s == U' ' || isIn(s, shownCategories); });
}

DeviceCandidate candidate(const HidNode& node, std::string source, int vendorID,
                          std::string fallback) {
    const HidNodeProperties& p = node.properties;
    std::string name = printable(p.product);
    // The serial number is filtered twice: first cut to 64 shown scalars, then reduced to letters
    // and numbers, so "AB-12 3" becomes "AB123". The second limit is a byte count, which is never
    // below the scalar count, so it cuts nothing.
    const std::string serial = printable(p.serialNumber);
    return DeviceCandidate{
        .id = p.registryID,
        .source = std::move(source),
        .location = p.location,
        .slot = std::nullopt,
        .vendorID = vendorID,
        .productID = p.productID,
        .name = name.empty() ? std::move(fallback) : std::move(name),
        .manufacturer = printable(p.manufacturer),
        .serialNumber = filtered(serial, serial.size(),
                                 [](char32_t s) { return isIn(s, alphanumericCategories); }),
    };
}

HIDInterface interface(const HidNode& node, bool isControl) {
    const HidNodeProperties& p = node.properties;
    HIDInterface result{.transport = printable(p.transport),
                        .number = p.usb ? std::optional(p.usb->interfaceNumber) : std::nullopt,
                        .version = p.versionNumber,
                        .isControl = isControl,
                        .descriptor = p.reportDescriptor,
                        .revision = printable(p.firmwareRevision)};
    // The descriptor must already be in `result`, because the usages and the largest reports are
    // both computed from it. The first top-level usage also becomes the interface's own page and
    // usage; without one, those two keep their defaults.
    result.usages = result.topLevelUsages();
    if (!result.usages.empty()) {
        result.usagePage = static_cast<int>(result.usages.front().page);
        result.usage = static_cast<int>(result.usages.front().usage);
    }
    const HIDInterface::LargestReports largest = result.largestReports();
    result.featureSize = largest.feature;
    result.inputSize = largest.input;
    result.outputSize = largest.output;
    return result;
}

std::vector<HIDUsage> usagePairs(const HidNode& node) {
    return HIDInterface{.descriptor = node.properties.reportDescriptor}.topLevelUsages();
}

std::optional<int> batteryPercent(HidBackend& backend, std::span<const HidNode> nodes) {
    // Nodes are asked one at a time and the search ends at the first fit, so later nodes are not
    // read. Levels 255 and 80 give 80; a level of 0 counts as valid.
    for (const HidNode& node : nodes)
        for (const int level : backend.batteryLevels(node))
            if (level >= 0 && level <= 100) return level;
    return std::nullopt;
}

}  // namespace cobaltine::HIDProperties

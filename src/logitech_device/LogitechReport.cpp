// The diagnostic report of a Logitech mouse: a raw probe of every feature and function the driver
// uses, request by request with its reply, and a dump of three onboard sectors. The unit id and
// the profile-name bytes of the sectors are private and written "XX".
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

#include "logitech_device/LogitechMouse.h"

namespace cobaltine::logitech {

namespace {

constexpr int probeAttempts = 2;
// Both ends are inclusive positions within the whole sector, 48 bytes in all, so they must be
// shifted before they are applied to a single 16-byte read.
constexpr int hiddenFrom = 160;  // the profile-name bytes of a sector
constexpr int hiddenTo = 207;
// An empty range: it starts after it ends, so no position can satisfy both comparisons in
// payloadText().
constexpr std::pair<int, int> nothingHidden{1, 0};

// One request of the report. The feature is named by id and turned into the device's own index in
// line(), so a probe can be listed even for a device that does not have the feature.
struct Probe {
    const char* label;
    Feature feature;
    std::uint8_t function;
    Bytes parameters;
    std::pair<int, int> hidden = nothingHidden;
};

// The fixed probes in report order; `c` is the parameter that tells a direct connection.
std::vector<Probe> fixedProbes(std::uint8_t c) {
    using F = Feature;
    return {
        {"info", F::deviceInformation, 0, {}, {1, 4}},
        {"type", F::deviceName, 2, {}},
        {"battery", F::unifiedBattery, 0, {}},
        {"battery", F::unifiedBattery, 1, {}},
        {"battery", F::batteryStatus, 0, {}},
        {"battery", F::batteryStatus, 1, {}},
        {"battery", F::batteryVoltage, 0, {}},
        {"dpi", F::adjustableDPI, 0, {}},
        {"dpi", F::adjustableDPI, 1, {0}},
        {"dpi", F::adjustableDPI, 2, {0}},
        {"dpi", F::extendedDPI, 0, {}},
        {"dpi", F::extendedDPI, 1, {0}},
        {"dpi", F::extendedDPI, 2, {0, 0, 0}},
        {"dpi", F::extendedDPI, 2, {0, 0, 1}},
        {"dpi", F::extendedDPI, 3, {0, 0}},
        {"dpi", F::extendedDPI, 5, {0}},
        {"rate", F::reportRate, 0, {}},
        {"rate", F::reportRate, 1, {}},
        {"rate", F::extendedReportRate, 0, {c}},
        {"rate", F::extendedReportRate, 1, {}},
        {"rate", F::extendedReportRate, 2, {c}},
        {"profiles", F::onboardProfiles, 0, {}},
        {"profiles", F::onboardProfiles, 2, {}},
        {"profiles", F::onboardProfiles, 4, {}},
        {"profiles", F::onboardProfiles, 11, {}},
        {"hosts", F::changeHost, 0, {}},
        {"hosts", F::hostsInfo, 0, {}},
        {"controls", F::reprogrammableControls, 0, {}},
        {"lights", F::colorLEDEffects, 0, {}},
        {"lights", F::rgbEffects, 0, {}},
    };
}

// The hidden range is inclusive and relative to this payload. It may start below 0 or end past the
// payload, which is why the position is compared as a signed int.
std::string payloadText(ByteView payload, std::pair<int, int> hidden) {
    std::string text;
    for (std::size_t i = 0; i < payload.size(); ++i) {
        if (!text.empty()) text += ' ';
        const int at = static_cast<int>(i);
        text += at >= hidden.first && at <= hidden.second ? std::string("XX")
                                                          : fmt::format("{:02X}", payload[i]);
    }
    return text;
}

}  // namespace

// Sends one request and returns one line of text whatever happens: a failed lookup, a missing
// feature or a failed exchange becomes the words after the arrow. One failing probe therefore does
// not end the report.
std::string LogitechMouse::line(std::string_view label, Feature feature, std::uint8_t function,
                                const Bytes& parameters, std::pair<int, int> hidden) {
    const std::string head = fmt::format("{} {:x} fn {} [{}] -> ", label, rawValue(feature),
                                         function, fmt::join(parameters, ", "));
    const auto at = index(feature);
    if (!at) return head + std::string(toText(at.error()));
    if (!*at) return head + "absent";
    const auto device = resolveDevice();
    if (!device) return head + std::string(toText(device.error()));
    const auto payload =
        exchange(HIDPP::Request(*device, **at, function, parameters), probeAttempts);
    if (!payload) return head + std::string(toText(payload.error()));
    return head + payloadText(*payload, hidden);
}

// Fails only when the feature-set lookup, the feature count or the active sector cannot be read.
// Failures of the single probes stay inside their own lines.
Result<std::vector<std::string>> LogitechMouse::described() {
    // The header and the direct-connection parameter tell the index as it was before the report.
    std::vector<std::string> lines{device_ ? fmt::format("hid++ device index {:x}", *device_)
                                           : "hid++ device index -"};
    const std::uint8_t c = device_ && *device_ == HIDPP::directIndex ? 0 : 1;

    const auto featureSet = index(Feature::featureSet);
    if (!featureSet) return fail(featureSet.error());
    if (*featureSet) {
        const auto count = ask(Feature::featureSet, 0, {}, probeAttempts);
        if (!count) return fail(count.error());
        // A count of 0 still probes feature 1, so the reply to that request is shown. The count is
        // one byte, so i stays within 255 and the cast below loses nothing.
        const int features = std::max<int>((*count)[0], 1);
        for (int i = 1; i <= features; ++i)
            lines.push_back(line(fmt::format("feature {}", i), Feature::featureSet, 1,
                                 {static_cast<std::uint8_t>(i)}, nothingHidden));
    }

    const auto active = activeSector();
    if (!active) return fail(active.error());
    // Without an active sector the "profile" dump reads address 00 01 instead.
    const Bytes profile = active->value_or(Bytes{0x00, 0x01});
    // Kept apart because the sectors are read before the fixed probes but printed after them.
    std::vector<std::string> dumps;
    for (const auto& [label, address] : std::vector<std::pair<const char*, Bytes>>{
             {"profile", profile}, {"factory", factory}, {"directory", directory}}) {
        std::vector<int> offsets;
        for (int offset = 0; offset <= 224; offset += 16)
            offsets.push_back(offset);
        // The steps of 16 end with 224, which covers bytes 224 to 239. The last read starts at
        // 239, not 240, so it ends at byte 254 instead of 255, and byte 239 appears twice.
        offsets.push_back(239);
        // The hidden range moves with the offset: at 160 it is 0 to 47 and covers the whole read,
        // at 192 it is -32 to 15 and still does, at 208 it is -48 to -1 and hides nothing.
        for (const int offset : offsets)
            dumps.push_back(line(label, Feature::onboardProfiles, 5,
                                 {address[0], address[1], 0x00, static_cast<std::uint8_t>(offset)},
                                 {hiddenFrom - offset, hiddenTo - offset}));
    }

    for (const Probe& probe : fixedProbes(c))
        lines.push_back(
            line(probe.label, probe.feature, probe.function, probe.parameters, probe.hidden));
    lines.insert(lines.end(), dumps.begin(), dumps.end());
    return lines;
}

// If described() fails, the lines gathered up to then are dropped and the report is the error
// alone.
std::vector<std::string> LogitechMouse::report() {
    auto lines = described();
    if (!lines) return {fmt::format("hid++ -> {}", toText(lines.error()))};
    return std::move(*lines);
}

}  // namespace cobaltine::logitech

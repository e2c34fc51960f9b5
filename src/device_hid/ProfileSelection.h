#pragma once
// The rules by which each kind of catalogue profile selects a HID interface, and the answers the
// HID sources need when they open an interface a profile claimed. All pure functions of the
// profile and the interface: they never fail, and a missing or truncated descriptor just leaves
// the report maps empty, so profiles that need reports do not select the interface.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "peripherals/contract/ControlProfile.h"
#include "peripherals/contract/FeatureProfile.h"
#include "peripherals/contract/HIDInterface.h"
#include "peripherals/contract/HIDProfile.h"
#include "peripherals/contract/ReportFormat.h"
#include "peripherals/contract/SeenInterface.h"
#include "peripherals/contract/UsageProfile.h"
#include "peripherals/device/SystemPermission.h"

namespace cobaltine {

// Whether every HID interface of the physical device at a location has been seen.
using IsComplete = std::function<bool(std::int64_t location)>;

// The report a report profile uses on a Bluetooth LE interface.
struct ProfileReport {
    std::uint8_t id = 0;
    ReportFormat format;

    friend bool operator==(const ProfileReport&, const ProfileReport&) = default;
};

// An interface a control profile takes, and in which role.
struct ChosenInterface {
    int key = 0;
    ControlProfile::Role role = ControlProfile::Role::control;

    friend bool operator==(const ChosenInterface&, const ChosenInterface&) = default;
};

// Report profiles.
[[nodiscard]] bool selects(const HIDProfile& profile, const SeenInterface& seen);
// The lowest report id of the profile's format whose output and input reports in the low-energy
// collection have the format's lengths; none off Bluetooth LE or without a low-energy usage.
[[nodiscard]] std::optional<ProfileReport> report(const HIDProfile& profile,
                                                  const HIDInterface& interface);
// What listening to the interface needs: nothing when the profile finds no report there or the
// interface is vendor-only, input monitoring otherwise.
[[nodiscard]] std::optional<SystemPermission> permission(const HIDProfile& profile,
                                                         const SeenInterface& seen);

// Feature profiles.
[[nodiscard]] bool selects(const FeatureProfile& profile, const SeenInterface& seen);
// Whether a sibling interface carries the profile's event reports.
[[nodiscard]] bool hears(const FeatureProfile& profile, const HIDInterface& interface);

// Usage profiles.
[[nodiscard]] bool selects(const UsageProfile& profile, const SeenInterface& seen);
[[nodiscard]] ReportLengths reports(const UsageProfile& profile, const HIDInterface& interface);

// Control profiles.
[[nodiscard]] bool isAnchor(const ControlProfile& profile, const HIDInterface& interface);
[[nodiscard]] bool isLamps(const ControlProfile& profile, const HIDInterface& interface);
// The USB interfaces of one vendor's devices that the profile takes: control interfaces at
// locations with an anchor first, then one anchor per complete location without a control
// interface, then lamp interfaces at complete locations still free, each group in key order.
[[nodiscard]] std::vector<ChosenInterface> chosen(const ControlProfile& profile,
                                                  const std::vector<SeenInterface>& seen,
                                                  const IsComplete& isComplete);

}  // namespace cobaltine

#pragma once
// HIDInterface: one HID interface of a device as the system lists it, and the questions the claim
// rules and drivers ask of its report descriptor. Everything here is a pure function of the value.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "peripherals/Bytes.h"
#include "peripherals/contract/HIDUsage.h"
#include "peripherals/device/SystemPermission.h"

namespace cobaltine {

// Report id -> length in bytes, the id byte included when the id is not 0.
using ReportLengths = std::map<std::uint8_t, int>;

struct HIDInterface {
    static constexpr std::string_view lowEnergy = "Bluetooth Low Energy";

    std::string transport{};         // the system's transport name for the interface
    std::optional<int> number{};     // USB interface number; absent off USB
    int usagePage = 0;               // primary usage page
    int usage = 0;                   // primary usage
    int featureSize = 0;             // largest feature report, in bytes
    int inputSize = 0;               // largest input report, in bytes
    int outputSize = 0;              // largest output report, in bytes
    int version = 0;                 // the interface's version number
    bool isControl = false;          // the interface a candidate's device object is opened on
    std::vector<HIDUsage> usages{};  // every usage pair the interface declares, in system order
    Bytes descriptor{};              // raw HID report descriptor, possibly empty
    std::string revision{};          // firmware revision text, possibly empty

    [[nodiscard]] bool isLowEnergy() const { return transport == lowEnergy; }
    // Every declared usage is on a vendor page (and there is at least one).
    [[nodiscard]] bool isVendorOnly() const;
    // Listening to an interface that declares any standard usage needs input monitoring.
    [[nodiscard]] std::optional<SystemPermission> listeningPermission() const;

    // Reports of one top-level collection: the ids all of whose items of that kind lie under the
    // top-level collection of `usage`, and nowhere else. Empty when the descriptor is malformed.
    [[nodiscard]] ReportLengths inputReports(HIDUsage usage) const;
    [[nodiscard]] ReportLengths outputReports(HIDUsage usage) const;
    [[nodiscard]] ReportLengths featureReports(HIDUsage usage) const;
    // Feature reports declared only inside collections of `usage`, at any depth; report id 0 is
    // left out. Named apart from featureReports(usage), which asks about top-level collections
    // only (both take a usage, so C++ cannot tell them apart by argument label).
    [[nodiscard]] ReportLengths featureReportsWithin(HIDUsage usage) const;
    // Report ids of all input items (0 when input comes before any Report ID item); a malformed
    // descriptor keeps the ids seen before the fault.
    [[nodiscard]] std::set<std::uint8_t> inputReportIDs() const;
    // Keyboard-page input bits of the widest keyboard report; 0 when none.
    [[nodiscard]] int keyboardKeyBits() const;

    // The largest report of each kind in bytes: the items of one report id summed over the whole
    // descriptor, the id byte included when the id is not 0. All 0 when the descriptor is
    // malformed.
    struct LargestReports {
        int input = 0;
        int output = 0;
        int feature = 0;

        friend bool operator==(const LargestReports&, const LargestReports&) = default;
    };
    [[nodiscard]] LargestReports largestReports() const;
    // Usages of the top-level collections in descriptor order, collections without a usage left
    // out; a malformed descriptor keeps those seen before the fault.
    [[nodiscard]] std::vector<HIDUsage> topLevelUsages() const;

    friend bool operator==(const HIDInterface&, const HIDInterface&) = default;
};

}  // namespace cobaltine

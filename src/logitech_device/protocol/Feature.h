/*
 * Gives the driver fixed names for HID++ features and pairs each one with its text. The
 * enumerators hold ids that are the same on every device, while requests carry an index that
 * differs between devices, so an id has to be looked up on the device before a request is built.
 */
#pragma once
// Feature: the HID++ 2.0 features this driver knows, by their 16-bit feature ids. A device tells
// at which feature index it keeps each one; the root feature (index 0) answers where.
#include <array>
#include <cstdint>

#include "peripherals/EnumNames.h"
#include "peripherals/RawValue.h"

namespace cobaltine::logitech {

// The 16-bit base type matches the width of a feature id. These values must not be put into the
// one-byte feature field of a request.
enum class Feature : std::uint16_t {
    root = 0x0000,
    featureSet = 0x0001,
    deviceInformation = 0x0003,
    deviceName = 0x0005,
    batteryStatus = 0x1000,
    batteryVoltage = 0x1001,
    unifiedBattery = 0x1004,
    changeHost = 0x1814,
    hostsInfo = 0x1815,
    reprogrammableControls = 0x1B04,
    colorLEDEffects = 0x8070,
    rgbEffects = 0x8071,
    adjustableDPI = 0x2201,
    extendedDPI = 0x2202,
    reportRate = 0x8060,
    extendedReportRate = 0x8061,
    onboardProfiles = 0x8100,
};

}  // namespace cobaltine::logitech

namespace cobaltine {

// The specialization has to stand in the namespace of the primary template, so the inner namespace
// is closed first.
template <>
struct EnumNames<logitech::Feature> {
    using F = logitech::Feature;
    // A feature added to the enum needs its own entry here as well.
    static constexpr std::array cases{
        NamedCase{F::root, "root"},
        NamedCase{F::featureSet, "featureSet"},
        NamedCase{F::deviceInformation, "deviceInformation"},
        NamedCase{F::deviceName, "deviceName"},
        NamedCase{F::batteryStatus, "batteryStatus"},
        NamedCase{F::batteryVoltage, "batteryVoltage"},
        NamedCase{F::unifiedBattery, "unifiedBattery"},
        NamedCase{F::changeHost, "changeHost"},
        NamedCase{F::hostsInfo, "hostsInfo"},
        NamedCase{F::reprogrammableControls, "reprogrammableControls"},
        NamedCase{F::colorLEDEffects, "colorLEDEffects"},
        NamedCase{F::rgbEffects, "rgbEffects"},
        NamedCase{F::adjustableDPI, "adjustableDPI"},
        NamedCase{F::extendedDPI, "extendedDPI"},
        NamedCase{F::reportRate, "reportRate"},
        NamedCase{F::extendedReportRate, "extendedReportRate"},
        NamedCase{F::onboardProfiles, "onboardProfiles"},
    };
};

}  // namespace cobaltine

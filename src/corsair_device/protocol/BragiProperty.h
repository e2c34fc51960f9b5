/*
 * Ties together the 16-bit ids carried by get and set requests, the two targets such requests can
 * address, and the name tables of both enums. A request takes its id from rawValue;
 * propertyFromRaw goes the other way by searching the cases, and readable picks from them for each
 * target. A new property therefore needs two entries, its number in the enum and its name in the
 * table.
 */
#pragma once
// Bragi::Property: the numbered device properties the program reads and writes, and
// Bragi::Target: which device on the interface a request means (the receiver, or the peripheral
// itself or behind it), with the properties each target answers.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "peripherals/EnumNames.h"

namespace cobaltine::corsair::Bragi {

// The numbers go onto the wire as they stand, so changing one addresses another property. They
// have gaps and are not in ascending order throughout, so an id from a device has to go through
// propertyFromRaw; a plain cast would accept any number.
enum class Property : std::uint16_t {
    pollingRate = 0x0001,
    brightness = 0x0002,
    mode = 0x0003,
    liftOff = 0x0006,
    angleSnapping = 0x0007,
    angle = 0x0008,
    saving = 0x000B,
    sleepEnabled = 0x000D,
    sleep = 0x000E,
    batteryLevel = 0x000F,
    batteryStatus = 0x0010,
    vendor = 0x0011,
    product = 0x0012,
    firmware = 0x0013,
    bootloader = 0x0014,
    firstStage = 0x0018,
    secondStage = 0x0019,
    thirdStage = 0x001A,
    fourthStage = 0x001B,
    fifthStage = 0x001C,
    sniperStage = 0x001D,
    activeStage = 0x001E,
    enabledStages = 0x001F,
    dpi = 0x0020,
    links = 0x0036,
    layout = 0x0041,
    winLock = 0x0045,
    savingSleep = 0x0037,
    surfaceMode = 0x003B,
    surface = 0x003C,
    firstProfileStage = 0x004F,
    secondProfileStage = 0x0050,
    thirdProfileStage = 0x0051,
    activeProfile = 0x006E,
    fourthProfileStage = 0x00A4,
    fifthProfileStage = 0x00A5,
    maximumPollingRate = 0x0096,
    motionSaving = 0x00D7,
    // The first of two ids above 0xFF. Its high byte is 1, so Request::fitsClassic turns it down,
    // as it does rippleControl; motionSaving, 0x00D7, still fits.
    motionSync = 0x0113,
    rippleControl = 0x0114,
};

// The property with this id; none for an id outside the table.
[[nodiscard]] std::optional<Property> propertyFromRaw(std::uint16_t id);
// Loses nothing, since the enum is stored in the same 16 bits.
[[nodiscard]] constexpr std::uint16_t rawValue(Property property) {
    return static_cast<std::uint16_t>(property);
}

// Property reads and mode writes can name either target; the file requests built by Request are
// fixed to the peripheral.
enum class Target : std::uint8_t { receiver = 0, peripheral = 1 };

// The properties the target answers, in their order.
[[nodiscard]] const std::vector<Property>& readable(Target target);

}  // namespace cobaltine::corsair::Bragi

namespace cobaltine {

// Lists each enumerator once. One left out would still compile and could still be sent, but
// propertyFromRaw would not find its id and the peripheral's readable list would lack it.
template <>
struct EnumNames<corsair::Bragi::Property> {
    using P = corsair::Bragi::Property;
    // This order also sets the order of the peripheral's readable list. It follows the enum, not
    // the ids: maximumPollingRate (0x0096) comes after fifthProfileStage (0x00A5).
    static constexpr std::array cases{
        NamedCase{P::pollingRate, "pollingRate"},
        NamedCase{P::brightness, "brightness"},
        NamedCase{P::mode, "mode"},
        NamedCase{P::liftOff, "liftOff"},
        NamedCase{P::angleSnapping, "angleSnapping"},
        NamedCase{P::angle, "angle"},
        NamedCase{P::saving, "saving"},
        NamedCase{P::sleepEnabled, "sleepEnabled"},
        NamedCase{P::sleep, "sleep"},
        NamedCase{P::batteryLevel, "batteryLevel"},
        NamedCase{P::batteryStatus, "batteryStatus"},
        NamedCase{P::vendor, "vendor"},
        NamedCase{P::product, "product"},
        NamedCase{P::firmware, "firmware"},
        NamedCase{P::bootloader, "bootloader"},
        NamedCase{P::firstStage, "firstStage"},
        NamedCase{P::secondStage, "secondStage"},
        NamedCase{P::thirdStage, "thirdStage"},
        NamedCase{P::fourthStage, "fourthStage"},
        NamedCase{P::fifthStage, "fifthStage"},
        NamedCase{P::sniperStage, "sniperStage"},
        NamedCase{P::activeStage, "activeStage"},
        NamedCase{P::enabledStages, "enabledStages"},
        NamedCase{P::dpi, "dpi"},
        NamedCase{P::links, "links"},
        NamedCase{P::layout, "layout"},
        NamedCase{P::winLock, "winLock"},
        NamedCase{P::savingSleep, "savingSleep"},
        NamedCase{P::surfaceMode, "surfaceMode"},
        NamedCase{P::surface, "surface"},
        NamedCase{P::firstProfileStage, "firstProfileStage"},
        NamedCase{P::secondProfileStage, "secondProfileStage"},
        NamedCase{P::thirdProfileStage, "thirdProfileStage"},
        NamedCase{P::activeProfile, "activeProfile"},
        NamedCase{P::fourthProfileStage, "fourthProfileStage"},
        NamedCase{P::fifthProfileStage, "fifthProfileStage"},
        NamedCase{P::maximumPollingRate, "maximumPollingRate"},
        NamedCase{P::motionSaving, "motionSaving"},
        NamedCase{P::motionSync, "motionSync"},
        NamedCase{P::rippleControl, "rippleControl"},
    };
};

template <>
struct EnumNames<corsair::Bragi::Target> {
    static constexpr std::array cases{
        NamedCase{corsair::Bragi::Target::receiver, "receiver"},
        NamedCase{corsair::Bragi::Target::peripheral, "peripheral"},
    };
};

}  // namespace cobaltine

/*
 * Defines a fixed set of keyboard functions and, beside it, a compile-time table that pairs each
 * one with a text name. The table is a specialization of the EnumNames template, so generic code
 * can reach it from the enum type alone. The two lists are kept in step by hand: both hold the
 * same 23 functions in the same order.
 */
#pragma once
// A keyboard function named by the role it plays (Fn, Bluetooth host selection, the system
// shortcuts of macOS and Windows, the battery level), for keys whose firmware encodes it as such
// rather than as a key usage.
#include <array>

#include "peripherals/EnumNames.h"

namespace cobaltine {

// The values are implicit, from 0 for fn to 22 for batteryLevel, so an insertion or a new order
// renumbers the entries behind it.
enum class KeyFunction {
    fn,
    bluetooth1,
    bluetooth2,
    bluetooth3,
    macScreenLock,
    macPreferences,
    leftOption,
    rightOption,
    leftCommand,
    rightCommand,
    macDesktopLeft,
    macDesktopRight,
    macEmoji,
    winTaskView,
    winDesktopLeft,
    winDesktopRight,
    winExplorer,
    winLock,
    winSettings,
    winEmoji,
    winPrintScreen,
    macPrintScreen,
    batteryLevel,
};

// Must be declared before EnumNames<KeyFunction> is first used; sharing a header with the enum
// ensures that.
template <>
struct EnumNames<KeyFunction> {
    // The array takes its length from the initializers, so leaving out a function gives a table of
    // 22 and no error here.
    static constexpr std::array cases{
        NamedCase{KeyFunction::fn, "fn"},
        NamedCase{KeyFunction::bluetooth1, "bluetooth1"},
        NamedCase{KeyFunction::bluetooth2, "bluetooth2"},
        NamedCase{KeyFunction::bluetooth3, "bluetooth3"},
        NamedCase{KeyFunction::macScreenLock, "macScreenLock"},
        NamedCase{KeyFunction::macPreferences, "macPreferences"},
        NamedCase{KeyFunction::leftOption, "leftOption"},
        NamedCase{KeyFunction::rightOption, "rightOption"},
        NamedCase{KeyFunction::leftCommand, "leftCommand"},
        NamedCase{KeyFunction::rightCommand, "rightCommand"},
        NamedCase{KeyFunction::macDesktopLeft, "macDesktopLeft"},
        NamedCase{KeyFunction::macDesktopRight, "macDesktopRight"},
        NamedCase{KeyFunction::macEmoji, "macEmoji"},
        NamedCase{KeyFunction::winTaskView, "winTaskView"},
        NamedCase{KeyFunction::winDesktopLeft, "winDesktopLeft"},
        NamedCase{KeyFunction::winDesktopRight, "winDesktopRight"},
        NamedCase{KeyFunction::winExplorer, "winExplorer"},
        NamedCase{KeyFunction::winLock, "winLock"},
        NamedCase{KeyFunction::winSettings, "winSettings"},
        NamedCase{KeyFunction::winEmoji, "winEmoji"},
        NamedCase{KeyFunction::winPrintScreen, "winPrintScreen"},
        NamedCase{KeyFunction::macPrintScreen, "macPrintScreen"},
        NamedCase{KeyFunction::batteryLevel, "batteryLevel"},
    };
};

}  // namespace cobaltine

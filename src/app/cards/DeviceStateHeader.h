#pragma once
// The device state for headers of the Qt application. Qt defines `slots` as a keyword macro, and
// the device model has fields of that name, so the macro is set aside while the state is read;
// this keeps the headers that need the state independent of whether a Qt header came first.
#pragma push_macro("slots")
#undef slots
#include "peripherals/device/DeviceState.h"
#pragma pop_macro("slots")

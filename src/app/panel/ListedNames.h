#pragma once
// listedNames: the names the device lists (the sidebar, the panel's device choice) show. A name
// that two or more listed devices share is followed by the device's connection in parentheses,
// in the language's own word ("Naga V3 Pro (Wired)", "Naga V3 Pro (Wireless)"), so that the same
// model on its cable, behind its receiver and over Bluetooth can be told apart; where name and
// connection still repeat, the second and later ones get a running number. A name of its own
// stays as it is.
#include <QString>
#include <vector>

#include "store/DeviceStore.h"

namespace cobaltine {

// One name for each device, in the given order.
[[nodiscard]] std::vector<QString> listedNames(const std::vector<DeviceStore::Device>& devices);

}  // namespace cobaltine

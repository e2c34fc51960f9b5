#pragma once
// ClassicDevice: what is known of one paired classic Bluetooth device: its name, its class of
// device, its PnP identity and its service records; with its diagnostic lines and identity.
#include <optional>
#include <string>
#include <vector>

#include "peripherals/contract/ClassicDeviceID.h"
#include "peripherals/contract/ClassicService.h"
#include "peripherals/contract/PeripheralIdentity.h"

namespace cobaltine {

struct ClassicDevice {
    // The Audio/Video major device class (headsets, headphones, speakers).
    static constexpr int audioVideo = 4;

    std::string name;  // printable characters only, at most 64
    int classMajor = 0;
    int classMinor = 0;
    std::optional<ClassicDeviceID> deviceID;  // none without a usable PnP record
    std::vector<ClassicService> services;     // in the order of the device's records

    // "classic <major>.<minor>", the PnP line, then one line per service with its name.
    [[nodiscard]] std::vector<std::string> report() const;
    // The same lines without the service names.
    [[nodiscard]] std::vector<std::string> anonymousReport() const;
    // A Bluetooth device, a headset when of the Audio/Video class; product and unit (without
    // serial) from the PnP record.
    [[nodiscard]] PeripheralIdentity identity() const;

    friend bool operator==(const ClassicDevice&, const ClassicDevice&) = default;

  private:
    [[nodiscard]] std::vector<std::string> lines(bool withNames) const;
};

}  // namespace cobaltine

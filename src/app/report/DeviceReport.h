#pragma once
// DeviceReport: the diagnostic report of the selected device, written so that the maker's
// support can add a model the program does not know.
//
// The static functions write the report's text: pure functions of values that read no device
// and keep no state. The text leaves the machine as a saved file or a mail attachment, so every
// label is part of an outside interface and must stay as it is.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/RunningVersion.h"
#include "device_hid/RawInput.h"
#include "peripherals/contract/HIDInterface.h"
#include "peripherals/device/Adjustable.h"
#include "peripherals/device/HostState.h"
#include "peripherals/device/PowerState.h"
#include "peripherals/input/InputLayout.h"
#include "peripherals/input/KeyboardArrangement.h"
#include "peripherals/policies/Findings.h"
#include "store/DeviceStore.h"

namespace cobaltine {

class DeviceReport {
  public:
    // Every line of the report but those read from the device object: the program and system
    // lines, who the device is, the detection lines, findings, what was detected, the HID
    // interfaces and the recorded inputs (`pressed` already sorted).
    [[nodiscard]] static std::vector<std::string> header(
        const DeviceStore::Device& device, const std::vector<HIDInterface>& interfaces,
        const std::string& controller, const std::vector<std::string>& detection,
        const std::vector<RawInput>& pressed, const RunningVersion& running);
    // The items of the "detected: " line.
    [[nodiscard]] static std::vector<std::string> detected(const DeviceStore::Device& device);
    // The items of the "findings: " line.
    [[nodiscard]] static std::vector<std::string> findings(const std::optional<Findings>& findings);
    [[nodiscard]] static std::string inputs(const InputLayout& layout);
    [[nodiscard]] static std::string arrangement(const KeyboardArrangement& arrangement);
    [[nodiscard]] static std::string power(const PowerState& power);
    [[nodiscard]] static std::string hosts(const HostState& hosts);
    // One entry per setting, sorted and joined by one space.
    template <class Key>
    [[nodiscard]] static std::string values(const std::map<Key, Adjustable>& settings);
    [[nodiscard]] static std::string allowed(const Adjustable::Allowed& allowed);
    // The device as the report names it: a Bluetooth device of an unknown model by its product
    // ID in hex, since its name may be one its user gave it; any other by its name.
    [[nodiscard]] static std::string reportedName(const DeviceStore::Device& device);
    // A floating-point size in the shortest form that reads back, always with a fraction.
    [[nodiscard]] static std::string size(double value);

  private:
    [[nodiscard]] static std::string valuesOf(std::vector<std::string> entries);
    [[nodiscard]] static std::string entry(std::string_view name, const Adjustable& adjustable);
};

template <class Key>
std::string DeviceReport::values(const std::map<Key, Adjustable>& settings) {
    std::vector<std::string> entries;
    for (const auto& [key, adjustable] : settings)
        entries.push_back(entry(toText(key), adjustable));
    return valuesOf(std::move(entries));
}

}  // namespace cobaltine

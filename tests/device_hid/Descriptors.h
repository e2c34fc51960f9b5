#pragma once
// Small report descriptors and interfaces for the claim tests: one top-level collection per call,
// each report made of 8-bit fields.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "peripherals/contract/HIDInterface.h"
#include "peripherals/contract/SeenInterface.h"

namespace cobaltine::testing {

struct ReportItem {
    std::uint8_t main;   // 0x81 input, 0x91 output, 0xB1 feature
    std::uint8_t id;     // 0: no Report ID item
    std::uint8_t bytes;  // data bytes (the id byte comes on top)
};

inline ReportItem input(std::uint8_t id, std::uint8_t bytes) {
    return {0x81, id, bytes};
}
inline ReportItem output(std::uint8_t id, std::uint8_t bytes) {
    return {0x91, id, bytes};
}
inline ReportItem feature(std::uint8_t id, std::uint8_t bytes) {
    return {0xB1, id, bytes};
}

// Usage Page, Usage, Collection (Application), the items, End Collection.
inline Bytes collection(HIDUsage usage, std::initializer_list<ReportItem> items) {
    Bytes d{0x06,
            static_cast<std::uint8_t>(usage.page & 0xFF),
            static_cast<std::uint8_t>((usage.page >> 8) & 0xFF),
            0x09,
            static_cast<std::uint8_t>(usage.usage),
            0xA1,
            0x01};
    for (const ReportItem& item : items) {
        if (item.id != 0) d.insert(d.end(), {0x85, item.id});
        d.insert(d.end(), {0x75, 0x08, 0x95, item.bytes, 0x09, 0x01, item.main, 0x02});
    }
    d.push_back(0xC0);
    return d;
}

inline Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A USB interface (it has an interface number) whose primary usage is the first of `usages`.
inline HIDInterface usbInterface(std::vector<HIDUsage> usages, int featureSize = 0,
                                 Bytes descriptor = {}) {
    HIDInterface interface;
    interface.transport = "USB";
    interface.number = 0;
    if (!usages.empty()) {
        interface.usagePage = static_cast<int>(usages.front().page);
        interface.usage = static_cast<int>(usages.front().usage);
    }
    interface.featureSize = featureSize;
    interface.usages = std::move(usages);
    interface.descriptor = std::move(descriptor);
    return interface;
}

inline HIDInterface lowEnergyInterface(std::vector<HIDUsage> usages, int outputSize,
                                       Bytes descriptor) {
    HIDInterface interface = usbInterface(std::move(usages), 0, std::move(descriptor));
    interface.transport = std::string(HIDInterface::lowEnergy);
    interface.number = std::nullopt;
    interface.outputSize = outputSize;
    return interface;
}

inline SeenInterface seen(int key, std::int64_t location, HIDInterface interface,
                          int productID = 0x0001) {
    return SeenInterface{key, location, productID, std::move(interface)};
}

}  // namespace cobaltine::testing

#include "emulators/lamparray/LampArrayEmulator.h"

#include <algorithm>
#include <expected>
#include <utility>

namespace cobaltine {
namespace {

constexpr int attributesLength = 23;
constexpr int rangeLength = 10;
constexpr int controlLength = 2;
constexpr std::uint8_t updateComplete = 0x01;

// The device's errors, as a HID layer would report them.
std::unexpected<AnyError> refused(std::string name) {
    return std::unexpected(AnyError(SystemError{.domain = "emulator", .name = std::move(name)}));
}
std::unexpected<AnyError> silence() {
    return std::unexpected(
        AnyError(SystemError{.domain = "emulator", .name = "timeout", .isLasting = false}));
}

void put16(Bytes& bytes, std::uint32_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}
void put32(Bytes& bytes, std::uint32_t value) {
    put16(bytes, value & 0xFFFF);
    put16(bytes, value >> 16);
}
int get16(ByteView bytes, std::size_t at) {
    return bytes[at] | bytes[at + 1] << 8;
}

// A LampArray application collection with the three reports, as the HID usage tables lay it out.
Bytes descriptor(std::uint8_t attributesID, std::uint8_t rangeID, std::uint8_t controlID) {
    // clang-format off
    return {
        0x05, 0x59,                          // Usage Page (Lighting And Illumination)
        0x09, 0x01,                          // Usage (LampArray)
        0xA1, 0x01,                          // Collection (Application)
        0x15, 0x00,                          //   Logical Minimum (0)
        0x85, attributesID,                  //   Report ID
        0x09, 0x02,                          //   Usage (LampArrayAttributesReport)
        0xA1, 0x02,                          //   Collection (Logical)
        0x09, 0x03,                          //     Usage (LampCount)
        0x27, 0xFF, 0xFF, 0x00, 0x00,        //     Logical Maximum (65535)
        0x75, 0x10, 0x95, 0x01,              //     Report Size (16), Report Count (1)
        0xB1, 0x03,                          //     Feature (Constant, Variable)
        0x09, 0x04, 0x09, 0x05, 0x09, 0x06,  //     Usage (BoundingBox Width, Height, Depth)
        0x09, 0x07, 0x09, 0x08,              //     Usage (LampArrayKind, MinUpdateInterval)
        0x27, 0xFF, 0xFF, 0xFF, 0x7F,        //     Logical Maximum (2147483647)
        0x75, 0x20, 0x95, 0x05,              //     Report Size (32), Report Count (5)
        0xB1, 0x03,                          //     Feature (Constant, Variable)
        0xC0,                                //   End Collection
        0x85, rangeID,                       //   Report ID
        0x09, 0x60,                          //   Usage (LampRangeUpdateReport)
        0xA1, 0x02,                          //   Collection (Logical)
        0x09, 0x55,                          //     Usage (LampUpdateFlags)
        0x25, 0x08, 0x75, 0x08, 0x95, 0x01,  //     Logical Maximum (8), 8 bits × 1
        0xB1, 0x02,                          //     Feature (Data, Variable)
        0x09, 0x61, 0x09, 0x62,              //     Usage (LampIdStart, LampIdEnd)
        0x27, 0xFF, 0xFF, 0x00, 0x00,        //     Logical Maximum (65535)
        0x75, 0x10, 0x95, 0x02,              //     16 bits × 2
        0xB1, 0x02,                          //     Feature (Data, Variable)
        0x09, 0x51, 0x09, 0x52, 0x09, 0x53,  //     Usage (Red, Green, Blue UpdateChannel)
        0x09, 0x54,                          //     Usage (IntensityUpdateChannel)
        0x26, 0xFF, 0x00,                    //     Logical Maximum (255)
        0x75, 0x08, 0x95, 0x04,              //     8 bits × 4
        0xB1, 0x02,                          //     Feature (Data, Variable)
        0xC0,                                //   End Collection
        0x85, controlID,                     //   Report ID
        0x09, 0x70,                          //   Usage (LampArrayControlReport)
        0xA1, 0x02,                          //   Collection (Logical)
        0x09, 0x71,                          //     Usage (AutonomousMode)
        0x25, 0x01, 0x75, 0x08, 0x95, 0x01,  //     Logical Maximum (1), 8 bits × 1
        0xB1, 0x02,                          //     Feature (Data, Variable)
        0xC0,                                //   End Collection
        0xC0,                                // End Collection
    };
    // clang-format on
}

}  // namespace

LampArrayEmulator::LampArrayEmulator() : LampArrayEmulator(Model{}) {}

LampArrayEmulator::LampArrayEmulator(Model model)
    : model_(std::move(model)),
      lamps_(static_cast<std::size_t>(std::max(model_.lampCount, 0))),
      pending_(lamps_) {}

HIDInterface LampArrayEmulator::interface() const {
    HIDInterface interface;
    interface.transport = model_.transport;
    interface.usagePage = 0x59;
    interface.usage = 0x01;
    interface.featureSize = attributesLength;
    interface.isControl = true;
    interface.usages = {HIDUsage{0x59, 0x01}};
    interface.descriptor = descriptor(model_.attributesID, model_.rangeID, model_.controlID);
    return interface;
}

DeviceCandidate LampArrayEmulator::candidate() const {
    return DeviceCandidate{.id = 1,
                           .source = "emulator",
                           .vendorID = model_.vendorID,
                           .productID = model_.productID,
                           .name = model_.name};
}

void LampArrayEmulator::setFaults(Faults faults) {
    std::lock_guard guard(lock_);
    faults_ = std::move(faults);
}

void LampArrayEmulator::setAutonomous(bool isAutonomous) {
    std::lock_guard guard(lock_);
    isAutonomous_ = isAutonomous;
}

bool LampArrayEmulator::isAutonomous() const {
    std::lock_guard guard(lock_);
    return isAutonomous_;
}

std::vector<LampArrayEmulator::Lamp> LampArrayEmulator::lamps() const {
    std::lock_guard guard(lock_);
    return lamps_;
}

std::vector<LampArrayEmulator::Lamp> LampArrayEmulator::pending() const {
    std::lock_guard guard(lock_);
    return pending_;
}

std::vector<Bytes> LampArrayEmulator::writes() const {
    std::lock_guard guard(lock_);
    return writes_;
}

Bytes LampArrayEmulator::attributes() const {
    Bytes report{model_.attributesID};
    put16(report, static_cast<std::uint32_t>(model_.lampCount));
    put32(report, 380'000);  // bounding box width, height and depth in micrometres
    put32(report, 130'000);
    put32(report, 30'000);
    put32(report, model_.lampArrayKind);
    put32(report, 10'000);  // shortest update interval in microseconds
    return report;
}

AnyResult<Bytes> LampArrayEmulator::feature(std::uint8_t reportID, int length) {
    std::lock_guard guard(lock_);
    if (faults_.isSilent) return silence();
    if (faults_.refused.contains(reportID)) return refused("refused");
    Bytes report;
    if (reportID == model_.attributesID)
        report = attributes();
    else if (reportID == model_.controlID)
        report = {model_.controlID, static_cast<std::uint8_t>(isAutonomous_ ? 0x01 : 0x00)};
    else
        return refused("unknownReport");
    // Like a HID get-report, the reply is cut to the buffer the host offers.
    report.resize(std::min(report.size(), static_cast<std::size_t>(std::max(length, 0))));
    return report;
}

AnyStatus LampArrayEmulator::setFeature(ByteView report) {
    std::lock_guard guard(lock_);
    writes_.emplace_back(report.begin(), report.end());
    if (faults_.isSilent) return silence();
    if (report.empty()) return refused("malformed");
    const std::uint8_t id = report.front();
    if (faults_.refused.contains(id)) return refused("refused");

    if (id == model_.controlID) {
        if (report.size() != controlLength || report[1] > 0x01) return refused("malformed");
        if (!faults_.lost.contains(id)) isAutonomous_ = report[1] == 0x01;
        return {};
    }
    if (id == model_.rangeID) return updateLamps(report);
    return refused("unknownReport");
}

AnyStatus LampArrayEmulator::updateLamps(ByteView report) {
    if (report.size() != rangeLength) return refused("malformed");
    const int first = get16(report, 2);
    const int last = get16(report, 4);
    if (first > last || last >= model_.lampCount) return refused("malformed");
    if (faults_.lost.contains(report.front()) || isAutonomous_) return {};
    const Lamp lamp{RGB{report[6], report[7], report[8]}, report[9]};
    std::fill(pending_.begin() + first, pending_.begin() + last + 1, lamp);
    // The lamps show the updates together once a report marks them complete.
    if (report[1] & updateComplete) lamps_ = pending_;
    return {};
}

}  // namespace cobaltine

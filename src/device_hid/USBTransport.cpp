/*
 * Carries feature reports to and from one USB interface over a hidraw connection, and reads facts
 * about the node's USB device. make is the way to an instance and fixes the report length. send
 * and receive add and remove the leading 0 byte of an unnumbered report, while setFeature and
 * feature pass their bytes through as they are. The static questions use only the node's stored
 * properties and open nothing.
 */
#include "device_hid/USBTransport.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "device_hid/HIDError.h"

namespace cobaltine {

namespace {

constexpr std::uint8_t unnumbered = 0;

// A register value as the descriptor line prints it: two (or four) hex digits, and a missing
// value (-1) as its 32-bit pattern.
std::string hex(std::int64_t value, int width) {
    // The width is a minimum, so a longer value is not cut: 3 at width 2 gives 03, and -1 at width
    // 2 gives ffffffff.
    return fmt::format("{:0{}x}", static_cast<std::uint32_t>(value), width);
}

}  // namespace

AnyResult<std::unique_ptr<USBTransport>> USBTransport::make(HidBackend& backend,
                                                            const HidNode& node, int length) {
    // Checked before the open, so a node off USB fails without being opened.
    const std::optional<int> interface = usbPath(node);
    if (!interface) return HIDError::notFound().unexpected();
    auto connection = backend.open(node);
    if (!connection) return std::unexpected(connection.error());
    // A negative length becomes 0, because it is later cast to an unsigned size for the comparison
    // in send and the request in receive.
    return std::unique_ptr<USBTransport>(
        new USBTransport(std::move(*connection), *interface, std::max(length, 0)));
}

AnyStatus USBTransport::send(ByteView report) {
    if (report.size() != static_cast<std::size_t>(length_))
        return HIDError::invalidLength().unexpected();
    // hidraw takes report 0 with a leading 0 byte, which it does not send.
    Bytes framed;
    framed.reserve(report.size() + 1);
    framed.push_back(unnumbered);
    framed.insert(framed.end(), report.begin(), report.end());
    return connection_->setFeature(framed);
}

AnyResult<Bytes> USBTransport::receive() {
    // One byte more than the report: for a length of 64 the request is for 65, the 0 byte and 64
    // of data.
    auto answer = connection_->getFeature(unnumbered, static_cast<std::size_t>(length_) + 1);
    if (!answer) return answer;
    // The answer counts the leading 0 byte that no device sent.
    if (!answer->empty()) answer->erase(answer->begin());
    return answer;
}

AnyResult<Bytes> USBTransport::feature(std::uint8_t reportID, int length) {
    if (length <= 0) return HIDError::invalidLength().unexpected();
    return connection_->getFeature(reportID, static_cast<std::size_t>(length));
}

AnyStatus USBTransport::setFeature(ByteView report) {
    if (report.empty()) return HIDError::invalidLength().unexpected();
    return connection_->setFeature(report);
}

std::optional<int> USBTransport::usbPath(const HidNode& node) {
    if (!node.properties.usb) return std::nullopt;
    return node.properties.usb->interfaceNumber;
}

std::optional<std::set<int>> USBTransport::hidInterfaces(const HidNode& node) {
    const auto& usb = node.properties.usb;
    if (!usb) return std::nullopt;
    std::set<int> numbers;
    // The range test drops interfaces without a number (-1) and makes the narrowing to int
    // lossless.
    for (const UsbAncestry::Interface& i : usb->interfaces)
        if (i.interfaceClass == 3 && i.number >= 0 && i.number <= 0xFFFF)
            numbers.insert(static_cast<int>(i.number));
    return numbers;
}

std::optional<std::string> USBTransport::descriptor(const HidNode& node) {
    const auto& usb = node.properties.usb;
    if (!usb) return std::nullopt;
    std::vector<UsbAncestry::Interface> interfaces;
    // An interface without a number is left out of the line. The rest are sorted by number, so the
    // text does not depend on the system's order unless numbers repeat.
    std::copy_if(usb->interfaces.begin(), usb->interfaces.end(), std::back_inserter(interfaces),
                 [](const UsbAncestry::Interface& i) { return i.number >= 0; });
    std::stable_sort(interfaces.begin(), interfaces.end(),
                     [](const auto& a, const auto& b) { return a.number < b.number; });
    std::string pairs;
    for (const UsbAncestry::Interface& i : interfaces) {
        if (!pairs.empty()) pairs += ' ';
        pairs += fmt::format("{}:{}/{}/{}", i.number, hex(i.interfaceClass, 2), hex(i.subClass, 2),
                             hex(i.protocol, 2));
    }
    return fmt::format("usb class {}/{}/{} bcdDevice {} interfaces [{}]", hex(usb->deviceClass, 2),
                       hex(usb->deviceSubClass, 2), hex(usb->deviceProtocol, 2),
                       hex(usb->bcdDevice, 4), pairs);
}

}  // namespace cobaltine

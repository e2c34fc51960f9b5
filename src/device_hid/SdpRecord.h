#pragma once
// SdpRecord: one service record of a device, its attributes by id, as an SDP server lists them
// in the answer to a ServiceSearchAttributeRequest (a sequence of attribute lists, each a
// sequence of attribute id and value pairs).
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "device_hid/SdpElement.h"
#include "peripherals/Bytes.h"

namespace cobaltine {

struct SdpRecord {
    // The attribute ids the classic source reads.
    static constexpr std::uint16_t serviceClassIDList = 0x0001;
    static constexpr std::uint16_t protocolDescriptorList = 0x0004;
    static constexpr std::uint16_t serviceName = 0x0100;  // in the primary language
    static constexpr std::uint16_t vendorID = 0x0201;     // of a PnP Information record
    static constexpr std::uint16_t productID = 0x0202;
    static constexpr std::uint16_t version = 0x0203;
    static constexpr std::uint16_t vendorIDSource = 0x0205;
    // The protocol UUID of RFCOMM in a protocol descriptor.
    static constexpr std::uint16_t rfcomm = 0x0003;
    // The service class of the PnP Information record.
    static constexpr std::uint16_t pnpInformation = 0x1200;

    std::vector<std::pair<std::uint16_t, SdpElement>> attributes;

    [[nodiscard]] const SdpElement* attribute(std::uint16_t id) const;
    // The UUIDs of the service class list: the one UUID it is, or the UUIDs it holds, in order.
    [[nodiscard]] std::vector<Bytes> classes() const;
    // Whether the service class list names the 16-bit UUID (in any of its three sizes).
    [[nodiscard]] bool hasClass(std::uint16_t uuid16) const;
    // The RFCOMM channel of the protocol descriptor list: the unsigned integer that follows the
    // RFCOMM protocol UUID in its descriptor; none without one or when it is not 1 to 255.
    [[nodiscard]] std::optional<int> rfcommChannel() const;

    // The records of an answer's attribute lists; none when the bytes are malformed (anything
    // left over, an attribute id that is not a 16-bit unsigned integer, a list that is not a
    // sequence).
    [[nodiscard]] static std::optional<std::vector<SdpRecord>> decodeLists(ByteView lists);

    friend bool operator==(const SdpRecord&, const SdpRecord&) = default;
};

}  // namespace cobaltine

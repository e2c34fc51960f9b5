/*
 * Builds the request and takes apart its response, with 16-bit numbers high byte first in both.
 * The continuation bytes that response() returns go back unchanged into the next request(). A
 * response is accepted only when its parameter, list and continuation lengths together account for
 * every byte.
 */
#include "device_hid/SdpPdu.h"

namespace cobaltine::SdpPdu {

namespace sdp_pdu {

void put16(Bytes& bytes, std::uint16_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

// Reads two bytes unchecked, so the caller must make sure of them first.
std::uint16_t get16(ByteView bytes) {
    return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

}  // namespace sdp_pdu

Bytes request(std::uint16_t transaction, ByteView continuation) {
    using namespace sdp_pdu;
    Bytes parameters{
        0x35, 0x03, 0x19,  // ServiceSearchPattern: a sequence of one 16-bit UUID,
    };
    put16(parameters, publicBrowseGroup);
    put16(parameters, largestAnswer);  // MaximumAttributeByteCount
    // AttributeIDList: a sequence of one 32-bit unsigned range, 0x0000 to 0xFFFF.
    for (const std::uint8_t b : {0x35, 0x05, 0x0A, 0x00, 0x00, 0xFF, 0xFF})
        parameters.push_back(b);
    // An empty continuation still sends its length byte, 0.
    const std::size_t kept = std::min(continuation.size(), longestContinuation);
    parameters.push_back(static_cast<std::uint8_t>(kept));
    parameters.insert(parameters.end(), continuation.begin(), continuation.begin() + kept);

    // The parameters are built first because the header carries their length: 15 without a
    // continuation, for a PDU of 20 bytes.
    Bytes pdu{searchAttributeRequest};
    put16(pdu, transaction);
    put16(pdu, static_cast<std::uint16_t>(parameters.size()));
    pdu.insert(pdu.end(), parameters.begin(), parameters.end());
    return pdu;
}

std::optional<Part> response(ByteView pdu, std::uint16_t transaction) {
    using namespace sdp_pdu;
    if (pdu.size() < 5 || pdu[0] != searchAttributeResponse || get16(pdu.subspan(1)) != transaction)
        return std::nullopt;
    ByteView parameters = pdu.subspan(5);
    // At least 3 bytes: the list count and the continuation's length.
    if (get16(pdu.subspan(3)) != parameters.size() || parameters.size() < 3) return std::nullopt;
    const std::size_t count = get16(parameters);
    // The lists, then at least the continuation state's length byte.
    if (parameters.size() < 2 + count + 1) return std::nullopt;
    ByteView lists = parameters.subspan(2, count);
    ByteView state = parameters.subspan(2 + count);
    const std::size_t length = state[0];
    // Parameters 00 02 35 00 00 split into the lists 35 00 and a state of length 0, the last part.
    if (length > longestContinuation || state.size() != 1 + length) return std::nullopt;
    return Part{Bytes(lists.begin(), lists.end()), Bytes(state.begin() + 1, state.end())};
}

}  // namespace cobaltine::SdpPdu

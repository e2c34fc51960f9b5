#include "emulators/corsair/BragiCable.h"

#include <utility>

namespace cobaltine::corsair {

namespace {

// The address bits of a report's first byte: the low three in the classic framing (beside its
// 0x08 marker), the whole byte in the sessions framing.
constexpr std::uint8_t classicMarker = 0x08;

// The first byte with address `from` replaced by `to`; any other address is left as it is.
std::uint8_t readdressed(std::uint8_t first, std::uint8_t from, std::uint8_t to) {
    if ((first & 0xF8) == classicMarker)
        return (first & 0x07) == from ? static_cast<std::uint8_t>(classicMarker | to) : first;
    return first == from ? to : first;
}

}  // namespace

BragiCable::BragiCable(std::shared_ptr<BragiEmulator> unit) : unit_(std::move(unit)) {}

Status BragiCable::write(ByteView report) {
    Bytes sent(report.begin(), report.end());
    // Address 1 means nothing on a cable: it is moved out of the way, where no device answers.
    if (!sent.empty()) sent[0] = readdressed(readdressed(sent[0], 1, 7), 0, 1);
    return unit_->write(sent);
}

Result<Bytes> BragiCable::receive(Seconds timeout) {
    auto received = unit_->receive(timeout);
    if (received && !received->empty()) (*received)[0] = readdressed((*received)[0], 1, 0);
    return received;
}

void BragiCable::discardPending() {
    unit_->discardPending();
}

}  // namespace cobaltine::corsair

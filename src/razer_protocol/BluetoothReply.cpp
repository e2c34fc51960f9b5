#include "razer_protocol/BluetoothReply.h"

namespace cobaltine::razer {

namespace {
constexpr std::size_t headerLength = 8;
constexpr std::size_t statusOffset = 7;
}  // namespace

BluetoothReply::Outcome BluetoothReply::append(ByteView notification) {
    if (!length_) {
        if (notification.size() < headerLength || notification[0] != id)
            return Outcome::incomplete();
        if (notification[statusOffset] != success)
            return Outcome::rejected(notification[statusOffset]);
        // Bytes behind the eighth belong to the header notification, not to the payload.
        length_ = notification[1];
    } else {
        data_.insert(data_.end(), notification.begin(), notification.end());
    }
    if (data_.size() < *length_) return Outcome::incomplete();
    return Outcome::complete(Bytes(data_.begin(), data_.begin() + *length_));
}

}  // namespace cobaltine::razer

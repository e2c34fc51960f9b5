/*
 * Translates a failure's kind into the general peripheral error, a text label and a yes or no on
 * whether the thing asked for is missing. The error drops the status number; the label keeps it
 * for rejections.
 */
#include "corsair_device/protocol/BragiFailure.h"

namespace cobaltine::corsair::Bragi {

PeripheralError Failure::error() const {
    switch (kind) {
        case Kind::rejected:
        case Kind::refused:
            return PeripheralError::failure;
        case Kind::unsupported:
            return PeripheralError::notSupported;
        case Kind::absent:
            return PeripheralError::timeout;
    }
    // Reached only by a value outside the listed kinds, which is treated as a rejection here and
    // in label.
    return PeripheralError::failure;
}

std::string Failure::label() const {
    switch (kind) {
        case Kind::rejected:
            return "rejected(" + std::to_string(status) + ")";
        case Kind::refused:
            return "refused";
        case Kind::unsupported:
            return "unsupported";
        case Kind::absent:
            return "absent";
    }
    return "rejected";
}

bool Failure::meansMissing() const {
    // The status counts only for a rejection, and only 3 means missing; an absent answer does not,
    // as it maps to a timeout.
    return kind == Kind::refused || (kind == Kind::rejected && status == 3);
}

}  // namespace cobaltine::corsair::Bragi

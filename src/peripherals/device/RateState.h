#pragma once
// RateState: the polling rate a rate device reports, and whether it may be written.
#include "peripherals/device/PollingRate.h"

namespace cobaltine {

struct RateState {
    PollingRate polling;
    bool isEditable = false;

    friend bool operator==(const RateState&, const RateState&) = default;
};

}  // namespace cobaltine

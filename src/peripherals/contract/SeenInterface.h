#pragma once
// SeenInterface: an interface as the claim rules see it, with the caller's bookkeeping.
#include <cstdint>

#include "peripherals/contract/HIDInterface.h"

namespace cobaltine {

struct SeenInterface {
    int key = 0;                // the caller's identifier, unique within one claim run
    std::int64_t location = 0;  // shared by all interfaces of one physical device; 0 when unknown
    int productID = 0;          // USB or Bluetooth product id
    HIDInterface interface {};

    friend bool operator==(const SeenInterface&, const SeenInterface&) = default;
};

}  // namespace cobaltine

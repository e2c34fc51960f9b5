#pragma once
// CorsairStages: one reading of a Corsair mouse's DPI stages: the DPI of stages one to five, the
// mask of enabled stages (in the stored form bit 31 is the hold stage's switch) and the active
// stage.
#include <vector>

#include "corsair_device/protocol/BragiValues.h"

namespace cobaltine::corsair {

struct CorsairStages {
    std::vector<int> values;  // always five, in stage order
    Bragi::StageMask mask;
    Bragi::Stage active = Bragi::Stage::first;

    friend bool operator==(const CorsairStages&, const CorsairStages&) = default;
};

}  // namespace cobaltine::corsair

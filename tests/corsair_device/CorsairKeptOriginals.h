#pragma once
// Keeps originals of the active profile's files under the region names the device object gives
// them, as an earlier edit would have kept them.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>

#include "corsair_device/CorsairPeripheral.h"

namespace cobaltine::corsair {

// File id to the bytes to keep as its original; fails the test when the device has no copies.
inline void keepOriginals(CorsairPeripheral& peripheral,
                          const std::map<std::uint16_t, Bytes>& originals) {
    auto copies = peripheral.copies();
    ASSERT_TRUE(copies);
    ASSERT_TRUE(*copies);
    auto unit = **copies;
    const auto name =
        CorsairPeripheral::namer(unit.originals, unit.product, unit.stored.index, unit.stored);
    for (const auto& [id, bytes] : originals)
        ASSERT_TRUE(unit.originals.keep(bytes, name(id)));
}

}  // namespace cobaltine::corsair

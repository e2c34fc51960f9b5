/*
 * Checks that a HIDError survives the trip through SystemError and AnyError and back: each row
 * gives an error and the system form expected, and from must return an equal error.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "device_hid/HIDError.h"

using namespace cobaltine;

TEST(HIDError, TravelsAsASystemError) {
    struct Row {
        HIDError error;
        SystemError system;
    };
    const Row rows[] = {
        {HIDError::openFailed(EACCES), {"hid", "openFailed", EACCES, false}},
        {HIDError::io(ETIMEDOUT), {"hid", "io", ETIMEDOUT, false}},
        {HIDError::notFound(), {"hid", "notFound", std::nullopt, true}},
        {HIDError::invalidLength(), {"hid", "invalidLength", std::nullopt, true}},
        {HIDError::unconfirmed(), {"hid", "unconfirmed", std::nullopt, true}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.error.system(), row.system);
        EXPECT_EQ(row.error.isLasting(), row.system.isLasting);
        EXPECT_EQ(HIDError::from(row.error.any()), row.error);
        EXPECT_EQ(peripheralError(row.error.any()), PeripheralError::transport);
    }
    // Equality takes in both the kind and the code.
    EXPECT_NE(HIDError::io(5), HIDError::io(6));
    EXPECT_NE(HIDError::io(5), HIDError::openFailed(5));
    // from gives nothing for another error type, for a domain other than hid, and for an io error
    // that lacks its code.
    EXPECT_EQ(HIDError::from(AnyError(PeripheralError::timeout)), std::nullopt);
    EXPECT_EQ(HIDError::from(AnyError(SystemError{"emulator", "io", 5, false})), std::nullopt);
    EXPECT_EQ(HIDError::from(AnyError(SystemError{"hid", "io", std::nullopt, false})),
              std::nullopt);
}

/*
 * Compares the classification of PeripheralError with a table of one row per case. Each row drives
 * the three predicates, the declaration order and the round trip through text, so a new or moved
 * case has to be entered here too.
 */
#include <gtest/gtest.h>

#include "peripherals/contract/PeripheralError.h"

using namespace cobaltine;
using E = PeripheralError;

TEST(PeripheralError, ThirteenCasesAndTheirSets) {
    struct Row {
        E error;
        // The flags are not exclusive: cancelled is both unreachable and lasting, failure is
        // lasting and a refusal, and busy is none of the three.
        bool unreachable, lasting, refusal;
    };
    const Row rows[] = {
        {E::transport, true, false, false},   {E::invalidResponse, false, true, false},
        {E::stale, false, true, false},       {E::busy, false, false, false},
        {E::failure, false, true, true},      {E::timeout, true, false, false},
        {E::notSupported, false, true, true}, {E::invalidValue, false, true, false},
        {E::unverified, false, true, false},  {E::cancelled, true, true, false},
        {E::damaged, false, true, false},     {E::hostControlled, false, true, false},
        {E::asleep, true, false, false},
    };
    // Fatal on purpose, since the loop indexes allCases with the row number and would read past a
    // shorter list.
    ASSERT_EQ(allCases<E>().size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        EXPECT_EQ(allCases<E>()[i], r.error) << "declaration order";
        EXPECT_EQ(isUnreachable(r.error), r.unreachable) << toText(r.error);
        EXPECT_EQ(isLasting(r.error), r.lasting) << toText(r.error);
        EXPECT_EQ(isRefusal(r.error), r.refusal) << toText(r.error);
        EXPECT_EQ(fromText<E>(toText(r.error)), r.error);
    }
}

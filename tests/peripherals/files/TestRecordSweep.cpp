// A spread of the exhaustive check of what a cut recovery's record vouches for (RecordSweep.h);
// `scripts/sweep records` runs all of it.
#include <gtest/gtest.h>

#include "tests/peripherals/files/RecordSweep.h"

using namespace cobaltine::testing::records;

TEST(RecordSweep, TheStoreTakesExactlyTheMemoryTheReferenceFindsItsRecoveriesLeft) {
    // Every journal of up to two regions of three pieces in all, and a spread of those of four.
    for (const auto& [space, parts] : {std::pair{SweepSpace{.regions = 2, .pieces = 3}, 1},
                                       std::pair{SweepSpace{.regions = 4, .pieces = 4}, 797}}) {
        const SweepCounts counts = sweep(space, 0, static_cast<std::size_t>(parts));
        EXPECT_EQ(counts.disagree, 0U) << counts.smallest;
        EXPECT_EQ(counts.agree, counts.cases);
    }
}

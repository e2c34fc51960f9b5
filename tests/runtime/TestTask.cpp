#include <gtest/gtest.h>

#include <vector>

#include "runtime/Task.h"
#include "tests/support/ManualExecutor.h"

namespace cobaltine {
namespace {

Task<int> finished(int value) {
    co_return value;
}

Task<void> sumOf(int count, long* total) {
    for (int index = 0; index < count; ++index)
        *total += co_await finished(index);
}

TEST(Task, AwaitsFinishedTasksWithoutGrowingTheStack) {
    ManualExecutor executor;
    long total = 0;
    spawn(executor, sumOf(10000, &total));
    EXPECT_EQ(total, 0);  // lazy: starts through a post
    executor.runUntilIdle();
    EXPECT_EQ(total, 10000L * 9999 / 2);
}

}  // namespace
}  // namespace cobaltine

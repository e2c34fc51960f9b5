/*
 * Checks next(), with which a coroutine takes values from an AsyncStream one at a time. readAll()
 * loops on it until it answers empty, be it that the stream finished or that the token was
 * stopped, and the tests follow its progress through a Read they own. Waking goes through posts,
 * so the reader moves on only when the test runs the executor.
 */
#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

#include "runtime/NextAwaiter.h"
#include "tests/support/ManualExecutor.h"

namespace cobaltine {
namespace {

struct Read {
    std::vector<int> values;
    bool ended = false;
};

// Takes the stream by value, so the stream goes away with the finished task and a later yield()
// answers false. The Read is only pointed to and must outlive the task.
Task<void> readAll(AsyncStream<int> stream, std::stop_token token, Read* read) {
    for (;;) {
        auto value = co_await next(stream, token);
        if (!value) break;
        read->values.push_back(*value);
    }
    read->ended = true;
}

TEST(Next, TakesValuesAsAnotherThreadYieldsThemUntilTheStreamEnds) {
    ManualExecutor executor;
    auto [stream, producer] = AsyncStream<int>::make();
    producer.yield(1);  // buffered before the reader starts
    Read read;
    spawn(executor, readAll(std::move(stream), {}, &read));
    executor.runUntilIdle();
    EXPECT_EQ(read.values, std::vector<int>{1});

    // Joined first, so the value is already yielded when runPosted() looks for the work it caused.
    std::thread([producer = producer] { producer.yield(2); }).join();
    ASSERT_TRUE(executor.runPosted(Seconds{5}));
    EXPECT_EQ(read.values, (std::vector<int>{1, 2}));
    EXPECT_FALSE(read.ended);

    std::thread([producer = producer] {
        producer.yield(3);
        producer.finish();
    }).join();
    ASSERT_TRUE(executor.runPosted(Seconds{5}));
    // One runPosted() need not cover both the value and the finish; this drains whatever is left.
    executor.runUntilIdle();
    EXPECT_EQ(read.values, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(read.ended);
}

TEST(Next, AStopEndsTheReadThroughAPost) {
    const struct {
        const char* name;
        bool stopFirst;
    } cases[] = {{"stopped before", true}, {"stopped while waiting", false}};
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        ManualExecutor executor;
        auto [stream, producer] = AsyncStream<int>::make();
        std::stop_source stop;
        if (example.stopFirst) stop.request_stop();
        Read read;
        spawn(executor, readAll(std::move(stream), stop.get_token(), &read));
        executor.runUntilIdle();
        if (!example.stopFirst) {
            EXPECT_FALSE(read.ended);
            stop.request_stop();
            EXPECT_FALSE(read.ended);  // never inside request_stop()
            executor.runUntilIdle();
        }
        EXPECT_TRUE(read.ended);
        EXPECT_TRUE(read.values.empty());
        EXPECT_FALSE(producer.yield(9));  // the reader's stream ended with its task
    }
}

}  // namespace
}  // namespace cobaltine

#pragma once
// offQueue: runs `call` on another thread while the test's thread runs the manual executor (and
// moves its clock by `advance` whenever a thread waits on it), until the call returns; for the
// calls of a source or transport that hop onto that executor synchronously. A call that never
// returns within 20 s of real time fails the test and stops it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <optional>

#include "tests/support/ManualExecutor.h"

namespace cobaltine::testing {

template <class F>
auto offQueue(ManualExecutor& executor, F call, std::optional<Seconds> advance = std::nullopt) {
    auto answer = std::async(std::launch::async, std::move(call));
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (answer.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        executor.runUntilIdle();
        if (advance && executor.fakeClock().waiting() > 0) executor.advance(*advance);
        (void)executor.runPosted(Seconds{0.002});
        if (std::chrono::steady_clock::now() > giveUp) {
            ADD_FAILURE() << "a call on the executor's queue never returned";
            std::abort();
        }
    }
    return answer.get();
}

}  // namespace cobaltine::testing

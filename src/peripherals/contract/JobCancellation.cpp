/*
 * Keeps one stop token per thread, which each scope swaps in and later restores, so nested scopes
 * must end in reverse order on the thread that opened them.
 */
#include "peripherals/contract/JobCancellation.h"

#include <utility>

namespace cobaltine {

namespace {

thread_local std::stop_token runningJob;

}  // namespace

JobCancellation::JobCancellation(std::stop_token token)
    : previous_(std::exchange(runningJob, std::move(token))) {}

JobCancellation::~JobCancellation() {
    runningJob = std::move(previous_);
}

std::stop_token JobCancellation::current() {
    return runningJob;
}

bool jobCancelled() {
    return runningJob.stop_requested();
}

}  // namespace cobaltine

/*
 * Records sent requests and plays back queued replies, oldest first, with optional scripted
 * failures in either direction. One mutex guards the script, and send releases it while the
 * responder runs.
 */
#include "tests/support/FakeControlTransport.h"

#include <cerrno>
#include <utility>

namespace cobaltine {

SystemError FakeControlTransport::silence() {
    return SystemError{.domain = "fake", .name = "io", .code = ETIMEDOUT, .isLasting = false};
}

void FakeControlTransport::respond(Responder responder) {
    std::lock_guard guard(lock_);
    responder_ = std::move(responder);
}

void FakeControlTransport::queueReply(Bytes reply) {
    std::lock_guard guard(lock_);
    replies_.push_back(std::move(reply));
}

void FakeControlTransport::failSends(std::optional<AnyError> error) {
    std::lock_guard guard(lock_);
    sendFailure_ = std::move(error);
}

void FakeControlTransport::failReceives(std::optional<AnyError> error) {
    std::lock_guard guard(lock_);
    receiveFailure_ = std::move(error);
}

std::vector<Bytes> FakeControlTransport::sent() const {
    std::lock_guard guard(lock_);
    return sent_;
}

int FakeControlTransport::receives() const {
    std::lock_guard guard(lock_);
    return receives_;
}

AnyStatus FakeControlTransport::send(ByteView report) {
    Responder responder;
    {
        std::lock_guard guard(lock_);
        // A failing send is neither recorded nor shown to the responder.
        if (sendFailure_) return std::unexpected(*sendFailure_);
        sent_.emplace_back(report.begin(), report.end());
        // Copied so that it runs unlocked and may itself call respond or queueReply without
        // deadlocking.
        responder = responder_;
    }
    if (!responder) return {};
    auto replies = responder(report);
    std::lock_guard guard(lock_);
    // Appended behind replies that were already queued.
    for (Bytes& reply : replies)
        replies_.push_back(std::move(reply));
    return {};
}

AnyResult<Bytes> FakeControlTransport::receive() {
    std::lock_guard guard(lock_);
    // Counts attempts, including those that fail.
    ++receives_;
    // Checked before the queue, so queued replies survive until the failure is cleared.
    if (receiveFailure_) return std::unexpected(*receiveFailure_);
    if (replies_.empty()) return std::unexpected(silence());
    Bytes reply = std::move(replies_.front());
    replies_.pop_front();
    return reply;
}

}  // namespace cobaltine

#pragma once
// FakeControlTransport: a control transport over a scripted device. A responder answers each
// request with the replies the following receive() calls return; with none queued, receive()
// fails as a control transfer that nobody answers (silence()).
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "peripherals/contract/ControlTransport.h"

namespace cobaltine {

class FakeControlTransport final : public ControlTransport {
  public:
    using Responder = std::function<std::vector<Bytes>(ByteView sent)>;

    // The error of a receive() that no reply answers.
    [[nodiscard]] static SystemError silence();

    // Answers every later request; runs outside the fake's lock.
    void respond(Responder responder);
    void queueReply(Bytes reply);
    // Every later send (receive) fails with this error, until set to none.
    void failSends(std::optional<AnyError> error);
    void failReceives(std::optional<AnyError> error);

    [[nodiscard]] std::vector<Bytes> sent() const;
    [[nodiscard]] int receives() const;

    [[nodiscard]] AnyStatus send(ByteView report) override;
    [[nodiscard]] AnyResult<Bytes> receive() override;

  private:
    mutable std::mutex lock_;
    Responder responder_;
    std::deque<Bytes> replies_;
    std::optional<AnyError> sendFailure_;
    std::optional<AnyError> receiveFailure_;
    std::vector<Bytes> sent_;
    int receives_ = 0;
};

}  // namespace cobaltine

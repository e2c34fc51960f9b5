#pragma once
// QtUpdateNetwork: the update checker's network over Qt Network. Each GET runs on a network
// access manager of its own that keeps nothing (no cache, no cookies) and is dropped afterwards,
// with the headers "User-Agent" "Cobaltine/<version>" and "Accept-Language" "en".
//
// A redirect is not followed: the 3xx is the final answer, and only status 200 gives a body. The
// body is limited while it arrives: a declared length or received bytes above the limit abort the
// transfer at once, so no server can make the program hold more than the limit. The transfer
// fails after the idle timeout without receiving anything and after the total one in all. Only
// https addresses are fetched. Whether the network is metered is Qt's view, whose backend is
// loaded on the first question (none that knows counts as not metered).
#include "app_network/HttpsGetOptions.h"
#include "app_network/UpdateNetwork.h"

namespace cobaltine {

class QtUpdateNetwork final : public UpdateNetwork {
  public:
    explicit QtUpdateNetwork(HttpsGetOptions options) : options_(std::move(options)) {}

    [[nodiscard]] std::unique_ptr<UpdateTransfer> get(const std::string& address,
                                                      std::int64_t limit,
                                                      std::function<void()> finished) const override;
    [[nodiscard]] bool isMetered() const override;

  private:
    HttpsGetOptions options_;
};

}  // namespace cobaltine

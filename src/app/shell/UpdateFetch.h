#pragma once
// UpdateFetch: the update checker's transfer over HTTPS with Qt Network. One GET per call, on a
// network access manager of its own that keeps nothing (no cache, no cookies) and is dropped
// afterwards, with the headers "User-Agent" "Cobaltine/<version>" and "Accept-Language" "en".
//
// A redirect is not followed: the 3xx is the final answer, and only status 200 gives a body. The
// body is limited while it arrives: a declared length or received bytes above the limit abort the
// transfer at once, so no server can make the program hold more than the limit. The transfer
// fails after `idle` without receiving anything and after `total` in all. Only https addresses
// are fetched. Runs on the main executor's thread (the GUI thread), where the task waits.
#include <QSslConfiguration>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "peripherals/Bytes.h"
#include "runtime/Executor.h"
#include "runtime/Task.h"

namespace cobaltine {

// How long a transfer may go without receiving anything, and in all.
struct UpdateFetchTimeouts {
    std::chrono::milliseconds idle{60000};
    std::chrono::milliseconds total{120000};
};

class UpdateFetch {
  public:
    using Timeouts = UpdateFetchTimeouts;

    // `tls`, when given, replaces the system's TLS configuration (tests trust their own
    // certificate with it).
    UpdateFetch(Executor& executor, std::string version,
                std::optional<QSslConfiguration> tls = std::nullopt, Timeouts timeouts = {});

    // The body of a 200 answer of at most `limit` bytes, or none.
    [[nodiscard]] static Task<std::optional<Bytes>> get(std::shared_ptr<const UpdateFetch> fetch,
                                                        std::string address, std::int64_t limit);

  private:
    class Transfer;

    Executor& executor_;
    std::string version_;
    std::optional<QSslConfiguration> tls_;
    Timeouts timeouts_;
};

}  // namespace cobaltine

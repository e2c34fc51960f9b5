#pragma once
// HttpsGetOptions: how the update checker's transfers run: the version named in "User-Agent",
// how long one may go without receiving anything and in all, and (for tests, which trust their
// own certificate) a TLS configuration replacing the system's.
#include <QSslConfiguration>
#include <chrono>
#include <optional>
#include <string>

namespace cobaltine {

struct HttpsGetTimeouts {
    std::chrono::milliseconds idle{60000};
    std::chrono::milliseconds total{120000};
};

struct HttpsGetOptions {
    std::string version;
    HttpsGetTimeouts timeouts{};
    std::optional<QSslConfiguration> tls = std::nullopt;
};

}  // namespace cobaltine

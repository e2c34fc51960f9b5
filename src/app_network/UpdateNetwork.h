#pragma once
// UpdateNetwork: what the update checker needs of the network, implemented with Qt Network in the
// module `libcobaltine-network.so`. The application loads that module on its first update check
// rather than linking it: Qt Network and the libraries it pulls in (Kerberos, proxy resolution)
// would otherwise take about 1 MB of the resident set of a program that idles in the tray and
// checks for updates once a week. Nothing here needs Qt Network's headers, and nothing crosses
// the module's border but these two interfaces and standard types.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "peripherals/Bytes.h"

namespace cobaltine {

// One GET under way; dropping it aborts the transfer.
class UpdateTransfer {
  public:
    virtual ~UpdateTransfer() = default;
    [[nodiscard]] virtual bool isDone() const = 0;
    // The body of a 200 answer within the limit, once done; none otherwise.
    [[nodiscard]] virtual std::optional<Bytes> body() const = 0;
    // Why there is no body, for the log ("HTTP status 404", "network error: ..."); empty while
    // there is one.
    [[nodiscard]] virtual std::string failure() const = 0;
};

class UpdateNetwork {
  public:
    virtual ~UpdateNetwork() = default;
    // Starts a GET of `address` (https only; any other address is done at once, without a
    // body) on the calling thread's event loop, which must be the GUI thread's; `finished` runs
    // once on that thread when it is done.
    [[nodiscard]] virtual std::unique_ptr<UpdateTransfer> get(
        const std::string& address, std::int64_t limit, std::function<void()> finished) const = 0;
    // Whether the system says the network is metered (false when it cannot tell).
    [[nodiscard]] virtual bool isMetered() const = 0;
};

// The module's entry point, found by name: a new network for the program of `version`, owned by
// the caller.
extern "C" UpdateNetwork* cobaltine_update_network(const char* version);

}  // namespace cobaltine

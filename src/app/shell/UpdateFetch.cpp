#include "app/shell/UpdateFetch.h"

#include "runtime/Signal.h"

namespace cobaltine {

Task<std::optional<Bytes>> UpdateFetch::get(std::shared_ptr<const UpdateFetch> fetch,
                                            std::string address, std::int64_t limit) {
    if (!fetch) co_return std::nullopt;
    const std::shared_ptr<const UpdateNetwork> network = fetch->network_();
    if (!network) co_return std::nullopt;
    Signal finished(fetch->executor_);
    const std::unique_ptr<UpdateTransfer> transfer =
        network->get(address, limit, [&finished] { finished.notify(); });
    while (!transfer->isDone()) {
        const bool woken = co_await finished.wait({});
        (void)woken;
    }
    co_return transfer->body();
}

}  // namespace cobaltine

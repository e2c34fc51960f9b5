/*
 * Runs one GET as a coroutine: it obtains the network, starts the transfer and sleeps on a signal
 * until the transfer is done, then returns the body or the failure text. The shared pointer
 * parameter keeps the fetch alive across the suspension.
 */
#include "app/shell/UpdateFetch.h"

#include "runtime/Signal.h"

namespace cobaltine {

Task<std::expected<Bytes, std::string>> UpdateFetch::get(std::shared_ptr<const UpdateFetch> fetch,
                                                         std::string address, std::int64_t limit) {
    if (!fetch) co_return std::unexpected(std::string("no network"));
    const std::shared_ptr<const UpdateNetwork> network = fetch->network_();
    // Its loader has logged why.
    if (!network) co_return std::unexpected(std::string("the update network module is not loaded"));
    // Declared before the transfer, whose callback refers to it, so it is destroyed after the
    // transfer.
    Signal finished(fetch->executor_);
    const std::unique_ptr<UpdateTransfer> transfer =
        network->get(address, limit, [&finished] { finished.notify(); });
    while (!transfer->isDone()) {
        const bool woken = co_await finished.wait({});
        (void)woken;
    }
    if (auto body = transfer->body()) co_return std::move(*body);
    co_return std::unexpected(transfer->failure());
}

}  // namespace cobaltine

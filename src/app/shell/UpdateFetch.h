#pragma once
// UpdateFetch: the update checker's transfer as a task on the main executor: one GET over the
// update network (UpdateNetwork), which it asks for on each transfer, so the network module is
// loaded on the first check rather than at start. Without a network nothing is fetched. Runs on
// the main executor's thread (the GUI thread), where the task waits.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app_network/UpdateNetwork.h"
#include "peripherals/Bytes.h"
#include "runtime/Executor.h"
#include "runtime/Task.h"

namespace cobaltine {

class UpdateFetch {
  public:
    // The network, or null when it cannot be had.
    using Network = std::function<std::shared_ptr<const UpdateNetwork>()>;

    UpdateFetch(Executor& executor, Network network)
        : executor_(executor), network_(std::move(network)) {}

    // The body of a 200 answer of at most `limit` bytes, or why there is none.
    [[nodiscard]] static Task<std::expected<Bytes, std::string>> get(
        std::shared_ptr<const UpdateFetch> fetch, std::string address, std::int64_t limit);

  private:
    Executor& executor_;
    Network network_;
};

}  // namespace cobaltine

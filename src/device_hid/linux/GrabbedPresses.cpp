#include "device_hid/linux/GrabbedPresses.h"

namespace cobaltine {

GrabbedPresses::Token GrabbedPresses::listen(Serves serves, Listener listener) {
    const std::scoped_lock lock(mutex_);
    const Token token = next_++;
    listeners_.emplace(token, Entry{std::move(serves), std::move(listener)});
    return token;
}

void GrabbedPresses::forget(Token token) {
    // Taking the lock waits for a delivery in progress, so none follows the return.
    const std::scoped_lock lock(mutex_);
    listeners_.erase(token);
}

void GrabbedPresses::pressed(const std::string& node, const RawInput& input) {
    const std::scoped_lock lock(mutex_);
    for (const auto& [token, entry] : listeners_)
        if (entry.serves(node)) entry.listener(input);
}

}  // namespace cobaltine

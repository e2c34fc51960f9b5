#pragma once
// GrabbedPresses: the presses of the input nodes the software remapper holds. A held node is read
// by the remapper alone, so whoever else listens to a device (the button listener) hears its
// presses here: the remapper's reader hands on each press of a held node, with the node's name
// ("event3"), swallowed or not. A listener hears the nodes of its own unit only: two units of one
// model share a vendor and product, never a node. Listeners and their tests of a node are called
// on the reader's thread and must not block. Safe to use from any thread.
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "device_hid/RawInput.h"

namespace cobaltine {

class GrabbedPresses {
  public:
    using Listener = std::function<void(const RawInput&)>;
    // Whether the node, by name, belongs to the listener's unit.
    using Serves = std::function<bool(const std::string& node)>;
    using Token = int;

    // Hears the presses of the held nodes `serves` accepts.
    [[nodiscard]] Token listen(Serves serves, Listener listener);
    // After it returns the listener is not called again; harmless for an unknown token.
    void forget(Token token);

    // A press of the held node `node`.
    void pressed(const std::string& node, const RawInput& input);

  private:
    struct Entry {
        Serves serves;
        Listener listener;
    };
    std::mutex mutex_;
    std::map<Token, Entry> listeners_;
    Token next_ = 1;
};

}  // namespace cobaltine

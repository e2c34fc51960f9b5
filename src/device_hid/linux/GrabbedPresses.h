#pragma once
// GrabbedPresses: the presses of the input nodes the software remapper holds. A held node is read
// by the remapper alone, so whoever else listens to a device (the button listener) hears its
// presses here: the remapper's reader hands on each press of a held node, with the node's vendor
// and product, swallowed or not. Listeners are called on the reader's thread and must not block.
// Safe to use from any thread.
#include <functional>
#include <map>
#include <mutex>

#include "device_hid/RawInput.h"

namespace cobaltine {

class GrabbedPresses {
  public:
    using Listener = std::function<void(const RawInput&)>;
    using Token = int;

    // Hears the presses of the held nodes of the vendor and product.
    [[nodiscard]] Token listen(int vendorID, int productID, Listener listener);
    // After it returns the listener is not called again; harmless for an unknown token.
    void forget(Token token);

    // A press of a held node of the vendor and product.
    void pressed(int vendorID, int productID, const RawInput& input);

  private:
    struct Entry {
        int vendorID;
        int productID;
        Listener listener;
    };
    std::mutex mutex_;
    std::map<Token, Entry> listeners_;
    Token next_ = 1;
};

}  // namespace cobaltine

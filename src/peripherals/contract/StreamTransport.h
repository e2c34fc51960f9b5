#pragma once
// StreamTransport: the byte-stream transport of classic Bluetooth devices (an RFCOMM channel).
// Synchronous; never called on the application's main thread.
#include "peripherals/Bytes.h"
#include "peripherals/Result.h"

namespace cobaltine {

class StreamTransport {
public:
    virtual ~StreamTransport() = default;

    // Sends the bytes in order, opening the channel first when needed.
    [[nodiscard]] virtual Status write(const Bytes& bytes) = 0;
    // The oldest message received and not yet taken, waiting up to `timeout` seconds.
    [[nodiscard]] virtual Result<Bytes> receive(double timeout) = 0;
    // Drops every message not yet taken (before a request, so the next receive is its answer).
    virtual void discardPending() = 0;
    // Closes the channel; a later write opens it again.
    virtual void close() = 0;
};

}  // namespace cobaltine

#pragma once
// HidReader: a thread of its own that reads one opened node's input reports and hands each to a
// sink, until it is stopped or the node goes away. The channels that listen to a node's input
// (event channels, report channels) read through it.
//
// stop() wakes the reader and waits for it before the node's descriptor is closed, so the reader
// never reads a descriptor number that was closed and given to something else: the connection
// closes when the last of the reader and its owner lets it go.
#include <atomic>
#include <functional>
#include <memory>
#include <string_view>

#include "device_hid/HidConnection.h"
#include "peripherals/Bytes.h"
#include "runtime/DeviceWorker.h"

namespace cobaltine {

class HidReader {
  public:
    // Called on the reader's thread, one report at a time.
    using Sink = std::function<void(Bytes report)>;

    // Starts reading at once, on a thread labelled with the bundle identifier and `suffix`.
    HidReader(std::unique_ptr<HidConnection> connection, std::string_view suffix, Sink sink);
    // Stops the reader if its owner did not.
    ~HidReader();
    HidReader(const HidReader&) = delete;
    HidReader& operator=(const HidReader&) = delete;

    // The node, for requests beside the reading; it fails every call once stopped.
    [[nodiscard]] HidConnection& connection() const { return *core_->connection; }

    // Wakes the reader and lets it end; calling it again does nothing. Any thread, the sink too.
    void stop();

  private:
    struct Core {
        const std::unique_ptr<HidConnection> connection;
        const Sink sink;
        std::atomic<bool> isStopped = false;

        void read();
    };

    std::shared_ptr<Core> core_;
    DeviceWorker worker_;
};

}  // namespace cobaltine

#include "device_hid/HidReader.h"

namespace cobaltine {

namespace {

// How long one read waits before it looks again; stop() wakes it sooner.
constexpr Seconds readSlice{60};
// How long stop() waits for the reader to end. It ends as soon as it is woken; a reader still
// busy (a sink that does not return) keeps the connection alive until it ends.
constexpr Seconds stopWait{2};

}  // namespace

HidReader::HidReader(std::unique_ptr<HidConnection> connection, std::string_view suffix, Sink sink)
    : core_(std::make_shared<Core>(std::move(connection), std::move(sink))), worker_(suffix) {
    worker_.post([core = core_] { core->read(); });
}

HidReader::~HidReader() {
    stop();
}

void HidReader::Core::read() {
    while (!isStopped) {
        auto report = connection->readInput(readSlice);
        // Stopped, or the device is gone: nothing more comes.
        if (!report) return;
        if (*report && !isStopped) sink(std::move(**report));
    }
}

void HidReader::stop() {
    if (core_->isStopped.exchange(true)) return;
    core_->connection->close();
    worker_.stop(stopWait);
}

}  // namespace cobaltine

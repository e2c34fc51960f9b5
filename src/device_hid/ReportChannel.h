#pragma once
// ReportChannel: the input and output reports of one HID node, for a driver whose protocol
// travels in them. Output reports are written as hidraw takes them; input reports are read by a
// thread of the channel's own, filtered by the format, kept in an inbox of the newest 32 for a
// caller that waits for them, and also handed to the `unsolicited` observers.
//
// close() stops the reader before the node's descriptor is closed, so the reader never reads a
// descriptor number that was closed and given to something else. Afterwards a write fails with
// `transport`, and a receive only takes the reports still queued or times out.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string_view>

#include "device_hid/HidBackend.h"
#include "device_hid/HidConnection.h"
#include "device_hid/HidNode.h"
#include "device_hid/HidReader.h"
#include "peripherals/contract/AnyError.h"
#include "peripherals/contract/ReportFormat.h"
#include "peripherals/contract/ReportTransport.h"

namespace cobaltine {

class ReportChannel final : public ReportTransport {
  public:
    static constexpr std::size_t inboxLimit = 32;

    // Opens the node and starts reading on a thread labelled with the bundle identifier and
    // `readerSuffix`; fails with the backend's HIDError when the node cannot be opened.
    [[nodiscard]] static AnyResult<std::shared_ptr<ReportChannel>> open(
        HidBackend& backend, const HidNode& node, ReportFormat format,
        std::string_view readerSuffix);
    // Closes the channel if its owner did not.
    ~ReportChannel() override;
    ReportChannel(const ReportChannel&) = delete;
    ReportChannel& operator=(const ReportChannel&) = delete;

    // A report the format refuses fails with `invalidValue` and nothing is written. Without report
    // ids hidraw takes a leading 0 before the report; with ids the report goes as it is.
    [[nodiscard]] Status write(ByteView report) override;
    // The oldest queued report, waiting at most `timeout`; `timeout` when none comes.
    [[nodiscard]] Result<Bytes> receive(Seconds timeout) override;
    void discardPending() override;
    [[nodiscard]] std::shared_ptr<ReportObservers> unsolicited() const override {
        return inbox_->observers;
    }

    // Stops the reader and closes the node; calling it again does nothing. Any thread.
    void close();

  private:
    // What the reader's sink shares with the channel.
    struct Inbox {
        explicit Inbox(ReportFormat format);

        const ReportFormat format;
        const std::shared_ptr<ReportObservers> observers;
        std::mutex lock;  // guards reports and isClosed
        std::condition_variable changed;
        std::deque<Bytes> reports;
        bool isClosed = false;

        void deliver(Bytes report);
    };

    ReportChannel(std::shared_ptr<Inbox> inbox, std::unique_ptr<HidConnection> connection,
                  std::string_view readerSuffix);

    std::shared_ptr<Inbox> inbox_;
    HidReader reader_;
};

}  // namespace cobaltine

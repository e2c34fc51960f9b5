#pragma once
// RFCOMMChannel: the StreamTransport over one RFCOMM channel of a paired classic Bluetooth
// device. The first write opens it (waiting at most 5 s for the connect step), it stays open
// while used and closes 5 s after the last write, open or receive. Each read of the stream is
// one message; the newest 64 unread messages are kept. Once retired (its device went away) it
// never opens again.
//
// The stream's state, the connect step, the reads and the idle-close timer live on the
// platform's executor (".classic"); write() hops onto it with sync, so calling write() or
// receive() on that thread stops the program, and any other thread may call them. The inbox and
// the open's result are guarded by a mutex whose waits run on the executor's clock.
//
// The connect step is the platform's unless another is given: a driver's tests and the demo hand
// it one end of a socket pair with an emulator at the other. Made with make(): jobs on the
// executor hold it weakly.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "device_hid/ClassicPlatform.h"
#include "peripherals/contract/StreamTransport.h"

namespace cobaltine {

class RFCOMMChannel final : public StreamTransport,
                            public std::enable_shared_from_this<RFCOMMChannel> {
  public:
    static constexpr double openWait = 5.0;
    static constexpr double idleClose = 5.0;
    static constexpr std::size_t inboxSize = 64;
    // The result of an open refused before it started (device gone, channel retired).
    static constexpr int notOpen = -1;

    [[nodiscard]] static std::shared_ptr<RFCOMMChannel> make(
        std::shared_ptr<ClassicPlatform> platform, std::string address, std::uint8_t number,
        ClassicPlatform::Connect connect = {});
    ~RFCOMMChannel() override;
    RFCOMMChannel(const RFCOMMChannel&) = delete;
    RFCOMMChannel& operator=(const RFCOMMChannel&) = delete;

    [[nodiscard]] std::uint8_t number() const { return number_; }

    // StreamTransport. Every byte is sent, partial sends continued: the socket segments the
    // stream itself, so no chunks of the link's MTU are made here.
    [[nodiscard]] Status write(const Bytes& bytes) override;
    [[nodiscard]] Result<Bytes> receive(double timeout) override;
    void discardPending() override;
    void close() override;

    // The device went away: closes the stream and refuses every later open. Returns at once.
    void retire();

  private:
    RFCOMMChannel(std::shared_ptr<ClassicPlatform> platform, std::string address,
                  std::uint8_t number, ClassicPlatform::Connect connect);

    // On the executor: whether the stream is open already; else starts an open, or refuses one.
    bool openStep();
    void opened(std::uint64_t attempt, std::optional<OwnedDescriptor> stream);
    // On the executor: sends every byte; false when not open or a send failed.
    bool send(const Bytes& bytes);
    void readable();
    void closeLater();
    void shut();
    void post(void (RFCOMMChannel::*step)());

    const std::shared_ptr<ClassicPlatform> platform_;
    const std::string address_;
    const std::uint8_t number_;
    const ClassicPlatform::Connect connect_;
    Executor& executor_;

    // Guarded by lock_.
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Bytes> inbox_;
    std::optional<int> opened_ = notOpen;  // none while an open is in progress

    // On the executor only.
    OwnedDescriptor stream_;
    std::optional<ClassicPlatform::WatchId> watch_;
    bool isOpen_ = false;
    bool isRetired_ = false;
    std::uint64_t attempt_ = 0;  // counts opens, so the answer of an abandoned one is dropped
    std::optional<Executor::TimerId> closing_;
};

}  // namespace cobaltine

#pragma once
// SimulatedClassicPlatform: classic Bluetooth whose paired devices are simulated, for the tests
// and the demo. Each device has its records (the attribute lists its SDP server answers with)
// and, per RFCOMM channel, a peer: a scripted one or a hosted emulator. An opened channel is one
// end of a socketpair(AF_UNIX, SOCK_STREAM); the platform's own thread serves the other end,
// handing each read to the peer and writing each of its answers back, and watches the channel
// ends, posting their readiness to the executor.
//
// Knobs (any thread): connection, permission, an open refused or never answered, the SDP server
// failing or silent (a read that never ends), records that come only a while after the read
// began, a number of first reads that fail, the peer hanging up, a delivery the device sends by
// itself; a peer that loses its power takes its streams down with it until its power is back.
// A malformed record is records bytes that do not decode. A read without delay or fault ends at
// once, in the call that starts it; any other ends later on the executor, as a change.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "device_hid/ClassicPlatform.h"

namespace cobaltine {

class SimulatedClassicPlatform final : public ClassicPlatform {
  public:
    // The device's side of a stream. received() runs on the platform's thread.
    class Peer {
      public:
        virtual ~Peer() = default;
        // One read of what the program sent; the answers go back, each in one write.
        virtual std::vector<Bytes> received(ByteView bytes) = 0;
        // A peer without power drops its streams (after sending its answers) and refuses opens.
        [[nodiscard]] virtual bool isPowered() const { return true; }
    };
    enum class Open { completes, refused, silent };
    enum class Sdp { answers, fails, silent };

    struct Device {
        Paired paired;
        Bytes records{};  // SdpElements::attributeLists of its records
        Sdp sdp = Sdp::answers;
        Seconds sdpDelay{0.0};  // how long a read takes, on the executor's clock
        int sdpFailures = 0;    // how many of the next reads fail
        Open open = Open::completes;
        std::map<std::uint8_t, std::shared_ptr<Peer>> peers{};  // by RFCOMM channel
    };

    explicit SimulatedClassicPlatform(std::shared_ptr<Executor> executor, bool isGranted = true);
    ~SimulatedClassicPlatform() override;
    SimulatedClassicPlatform(const SimulatedClassicPlatform&) = delete;
    SimulatedClassicPlatform& operator=(const SimulatedClassicPlatform&) = delete;

    // Knobs.
    void add(Device device);
    // Connects or disconnects the device; a disconnection hangs up its streams.
    void setConnected(const std::string& address, bool isConnected);
    void setGranted(bool isGranted);
    void setOpen(const std::string& address, Open open);
    void setSdp(const std::string& address, Sdp sdp);
    // How many reads of the device's records were started.
    [[nodiscard]] int sdpReads(const std::string& address) const;
    // The device closes its open streams.
    void hangUp(const std::string& address);
    // The device sends these bytes on its open stream of the channel, in one write; false when
    // no stream is open.
    bool deliver(const std::string& address, std::uint8_t channel, const Bytes& bytes);
    // How many opens the device was asked for.
    [[nodiscard]] int opens(const std::string& address) const;
    // Whether a stream of the device is open at the device's side.
    [[nodiscard]] bool hasStream(const std::string& address) const;

    // ClassicPlatform.
    [[nodiscard]] Executor& executor() override { return *executor_; }
    [[nodiscard]] bool isGranted() const override;
    void activate(std::function<void()> onChange) override;
    [[nodiscard]] std::vector<Paired> pairedDevices() override;
    [[nodiscard]] bool isConnected(const std::string& address) override;
    [[nodiscard]] Records records(const std::string& address) override;
    void readAgain(const std::string& address) override;
    void connect(const std::string& address, std::uint8_t channel, Opened opened) override;
    [[nodiscard]] WatchId watch(int fd, std::function<void()> onReadable) override;
    void unwatch(WatchId watch) override;

  private:
    struct Hosted {
        Device device;
        int opens = 0;
        int reads = 0;
        // This connection's records, and whether a read is running.
        Records known{};
        bool isReading = false;
        std::uint64_t connection = 0;  // counts connections, so a read outlived by one is dropped
    };
    // The device's end of an open stream.
    struct Stream {
        std::string address;
        std::uint8_t channel = 0;
        OwnedDescriptor end;
        std::shared_ptr<Peer> peer;
    };
    struct Watch {
        int fd = -1;
        std::function<void()> onReadable;
        bool isPosted = false;  // its readiness waits on the executor; not polled meanwhile
    };

    void serve();
    void wake();
    void changed();
    void hangUpLocked(const std::string& address);
    // Starts a read; true when it ended at once.
    bool startReadLocked(Hosted& hosted);
    // The end of a read: the records, or one failure more.
    void endReadLocked(Hosted& hosted);
    [[nodiscard]] Hosted* find(const std::string& address);
    [[nodiscard]] const Hosted* find(const std::string& address) const;

    mutable std::mutex lock_;
    bool isGranted_;
    bool isStopping_ = false;
    std::function<void()> onChange_;
    std::vector<Hosted> hosted_;
    std::vector<std::shared_ptr<Stream>> streams_;
    std::map<WatchId, Watch> watches_;
    WatchId lastWatch_ = 0;
    OwnedDescriptor wakeFd_;
    std::thread thread_;
    // Last, so that it is let go first: an executor owned by this platform alone ends its
    // thread, and so every job that uses the platform, while the platform is still whole.
    const std::shared_ptr<Executor> executor_;
};

}  // namespace cobaltine

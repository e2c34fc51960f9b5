#pragma once
// HidrawConnection: an opened hidraw node. Feature and input requests are one ioctl each; input
// reports are read from the node, with an eventfd beside it so that closing wakes the reader.
#include <atomic>
#include <memory>
#include <string>

#include "device_hid/HidConnection.h"
#include "device_hid/linux/HidrawSyscalls.h"

namespace cobaltine {

class HidrawConnection final : public HidConnection {
  public:
    // The ioctl number holds a request's size in 14 bits: no longer report can be asked for.
    static constexpr std::size_t maxRequest = (1u << 14) - 1;
    // hidraw hands out one report per read; none is longer than its largest buffer.
    static constexpr std::size_t maxInput = 16384;

    // Opens `path` for reading and writing; fails with HIDError::openFailed(errno).
    [[nodiscard]] static AnyResult<std::unique_ptr<HidrawConnection>> open(
        std::shared_ptr<HidrawSyscalls> syscalls, const std::string& path);
    ~HidrawConnection() override;
    HidrawConnection(const HidrawConnection&) = delete;
    HidrawConnection& operator=(const HidrawConnection&) = delete;

    [[nodiscard]] AnyStatus setFeature(ByteView report) override;
    [[nodiscard]] AnyResult<Bytes> getFeature(std::uint8_t reportID, std::size_t length) override;
    [[nodiscard]] AnyResult<Bytes> getInput(std::uint8_t reportID, std::size_t length) override;
    [[nodiscard]] AnyStatus writeOutput(ByteView report) override;
    [[nodiscard]] AnyResult<std::optional<Bytes>> readInput(Seconds timeout) override;
    void close() override;

  private:
    HidrawConnection(std::shared_ptr<HidrawSyscalls> syscalls, int fd, int wake)
        : syscalls_(std::move(syscalls)), fd_(fd), wake_(wake) {}

    template <class Call>
    [[nodiscard]] AnyResult<Bytes> get(std::uint8_t reportID, std::size_t length, Call call);

    std::shared_ptr<HidrawSyscalls> syscalls_;
    int fd_;
    int wake_;
    std::atomic<bool> isClosed_ = false;
};

}  // namespace cobaltine

#pragma once
// HidrawSyscalls: the kernel calls a hidraw node is used through, one method per call, so tests
// can stand in for the kernel and count what is called. Results are the call's result, or
// -errno when it fails.
#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace cobaltine {

class HidrawSyscalls {
  public:
    virtual ~HidrawSyscalls() = default;

    [[nodiscard]] virtual int open(const std::string& path, int flags);
    virtual void close(int fd);
    // HIDIOCSFEATURE, HIDIOCGFEATURE and HIDIOCGINPUT with a buffer of `report.size()` bytes.
    [[nodiscard]] virtual long setFeature(int fd, std::span<std::uint8_t> report);
    [[nodiscard]] virtual long getFeature(int fd, std::span<std::uint8_t> report);
    [[nodiscard]] virtual long getInput(int fd, std::span<std::uint8_t> report);
    [[nodiscard]] virtual long write(int fd, std::span<const std::uint8_t> bytes);
    [[nodiscard]] virtual long read(int fd, std::span<std::uint8_t> bytes);
    [[nodiscard]] virtual int poll(std::span<pollfd> fds, int timeoutMilliseconds);
    // A non-blocking eventfd, to wake a reader.
    [[nodiscard]] virtual int eventfd();

    // The kernel itself.
    [[nodiscard]] static std::shared_ptr<HidrawSyscalls> system();
};

}  // namespace cobaltine

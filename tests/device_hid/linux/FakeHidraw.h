#pragma once
// The kernel's hidraw calls, answered in memory: feature requests are recorded and answered
// with a set reply, and every opened node is one end of a packet socket pair whose other end
// the test writes input reports to. Counts every call.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

#include "device_hid/linux/HidrawSyscalls.h"
#include "peripherals/Bytes.h"

namespace cobaltine::testing {

class FakeHidraw final : public HidrawSyscalls {
  public:
    struct Request {
        enum class Kind { setFeature, getFeature, getInput, write } kind;
        Bytes bytes;  // what the caller handed in (for a get: the buffer, id first)

        friend bool operator==(const Request&, const Request&) = default;
    };

    FakeHidraw() = default;
    FakeHidraw(const FakeHidraw&) = delete;
    FakeHidraw& operator=(const FakeHidraw&) = delete;
    ~FakeHidraw() override {
        for (const int fd : devices_)
            ::close(fd);
    }

    int openError = 0;  // errno an open fails with
    int callError = 0;  // errno every request fails with
    Bytes reply{};      // what a get request fills in, from the buffer's start
    std::vector<std::string> opened{};

    [[nodiscard]] std::vector<Request> requests() const {
        std::lock_guard guard(lock_);
        return requests_;
    }
    // The device end of the last node opened: what is written there is read as input.
    [[nodiscard]] int device() const { return devices_.back(); }

    int open(const std::string& path, int) override {
        opened.push_back(path);
        if (openError != 0) return -openError;
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return -errno;
        devices_.push_back(pair[1]);
        nodes_.push_back(pair[0]);
        return pair[0];
    }
    long setFeature(int, std::span<std::uint8_t> report) override {
        return record(Request::Kind::setFeature, report);
    }
    long getFeature(int, std::span<std::uint8_t> report) override {
        return get(Request::Kind::getFeature, report);
    }
    long getInput(int, std::span<std::uint8_t> report) override {
        return get(Request::Kind::getInput, report);
    }
    long write(int fd, std::span<const std::uint8_t> bytes) override {
        if (isDevice(fd)) return record(Request::Kind::write, bytes);
        return HidrawSyscalls::write(fd, bytes);  // the wake-up eventfd
    }

  private:
    bool isDevice(int fd) const {
        return std::find(nodes_.begin(), nodes_.end(), fd) != nodes_.end();
    }
    long record(Request::Kind kind, std::span<const std::uint8_t> bytes) {
        std::lock_guard guard(lock_);
        requests_.push_back({kind, Bytes(bytes.begin(), bytes.end())});
        return callError != 0 ? -callError : static_cast<long>(bytes.size());
    }
    long get(Request::Kind kind, std::span<std::uint8_t> buffer) {
        const long result = record(kind, buffer);
        if (result < 0) return result;
        const std::size_t n = std::min(buffer.size(), reply.size());
        std::copy_n(reply.begin(), n, buffer.begin());
        return static_cast<long>(n);
    }

    mutable std::mutex lock_;
    std::vector<Request> requests_;
    std::vector<int> devices_;
    std::vector<int> nodes_;
};

}  // namespace cobaltine::testing

/*
 * Forwards each operation to the matching Linux call and folds errno into the return value, so
 * callers need not read errno themselves. The methods hold no state, which lets one shared
 * instance serve every connection.
 */
#include "device_hid/linux/HidrawSyscalls.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace cobaltine {

namespace {

// Must be handed the call's result directly, before anything else can change errno. A failure with
// EAGAIN comes back as -EAGAIN; zero and positive results pass unchanged.
long hidrawResult(long value) {
    return value < 0 ? -errno : value;
}

}  // namespace

int HidrawSyscalls::open(const std::string& path, int flags) {
    int fd = 0;
    // Opening is retried when a signal interrupts it. The other calls return -EINTR and leave that
    // choice to the caller.
    do {
        fd = ::open(path.c_str(), flags);
    } while (fd < 0 && errno == EINTR);
    return static_cast<int>(hidrawResult(fd));
}

void HidrawSyscalls::close(int fd) {
    ::close(fd);
}

long HidrawSyscalls::setFeature(int fd, std::span<std::uint8_t> report) {
    return hidrawResult(::ioctl(fd, HIDIOCSFEATURE(report.size()), report.data()));
}

long HidrawSyscalls::getFeature(int fd, std::span<std::uint8_t> report) {
    return hidrawResult(::ioctl(fd, HIDIOCGFEATURE(report.size()), report.data()));
}

long HidrawSyscalls::getInput(int fd, std::span<std::uint8_t> report) {
    return hidrawResult(::ioctl(fd, HIDIOCGINPUT(report.size()), report.data()));
}

long HidrawSyscalls::write(int fd, std::span<const std::uint8_t> bytes) {
    return hidrawResult(::write(fd, bytes.data(), bytes.size()));
}

long HidrawSyscalls::read(int fd, std::span<std::uint8_t> bytes) {
    return hidrawResult(::read(fd, bytes.data(), bytes.size()));
}

int HidrawSyscalls::poll(std::span<pollfd> fds, int timeoutMilliseconds) {
    return static_cast<int>(hidrawResult(::poll(fds.data(), fds.size(), timeoutMilliseconds)));
}

int HidrawSyscalls::eventfd() {
    return static_cast<int>(hidrawResult(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)));
}

// Created on first use; C++ makes the initialisation of a local static thread-safe.
std::shared_ptr<HidrawSyscalls> HidrawSyscalls::system() {
    static const auto kernel = std::make_shared<HidrawSyscalls>();
    return kernel;
}

}  // namespace cobaltine

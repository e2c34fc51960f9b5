#include "device_hid/linux/HidrawSyscalls.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace cobaltine {

namespace {

long result(long value) {
    return value < 0 ? -errno : value;
}

}  // namespace

int HidrawSyscalls::open(const std::string& path, int flags) {
    int fd = 0;
    do {
        fd = ::open(path.c_str(), flags);
    } while (fd < 0 && errno == EINTR);
    return static_cast<int>(result(fd));
}

void HidrawSyscalls::close(int fd) {
    ::close(fd);
}

long HidrawSyscalls::setFeature(int fd, std::span<std::uint8_t> report) {
    return result(::ioctl(fd, HIDIOCSFEATURE(report.size()), report.data()));
}

long HidrawSyscalls::getFeature(int fd, std::span<std::uint8_t> report) {
    return result(::ioctl(fd, HIDIOCGFEATURE(report.size()), report.data()));
}

long HidrawSyscalls::getInput(int fd, std::span<std::uint8_t> report) {
    return result(::ioctl(fd, HIDIOCGINPUT(report.size()), report.data()));
}

long HidrawSyscalls::write(int fd, std::span<const std::uint8_t> bytes) {
    return result(::write(fd, bytes.data(), bytes.size()));
}

long HidrawSyscalls::read(int fd, std::span<std::uint8_t> bytes) {
    return result(::read(fd, bytes.data(), bytes.size()));
}

int HidrawSyscalls::poll(std::span<pollfd> fds, int timeoutMilliseconds) {
    return static_cast<int>(result(::poll(fds.data(), fds.size(), timeoutMilliseconds)));
}

int HidrawSyscalls::eventfd() {
    return static_cast<int>(result(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)));
}

std::shared_ptr<HidrawSyscalls> HidrawSyscalls::system() {
    static const auto kernel = std::make_shared<HidrawSyscalls>();
    return kernel;
}

}  // namespace cobaltine

/*
 * Wraps the system calls on an evdev node so that a failure comes back as a negative errno in the
 * return value. Opening, reading and the key queries pass through a retry loop around a virtual
 * call made once; the other calls go straight to the system. No state is kept between calls.
 */
#include "device_hid/linux/EvdevSyscalls.h"

#include <fcntl.h>
#include <linux/input.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace cobaltine {

namespace {

// Has to wrap the system call directly, since another call in between could overwrite errno. A -1
// with errno EACCES (13) becomes -13.
long result(long value) {
    return value < 0 ? -errno : value;
}

input_keymap_entry entry(std::uint32_t scancode, std::uint32_t code) {
    input_keymap_entry e{};
    e.flags = 0;  // by scancode, not by index
    e.len = sizeof scancode;
    e.keycode = code;
    // Copied in the machine's byte order: on a little-endian machine 0x90004 becomes the bytes 04
    // 00 09 00, with len 4.
    std::memcpy(e.scancode, &scancode, sizeof scancode);
    return e;
}

// Makes the call again while a signal interrupts it, up to `EvdevSyscalls::interruptedTries`
// times in all.
template <class Call>
auto uninterrupted(const Call& call) {
    auto answer = call();
    // The first call counts as a try, so at most 15 more follow; if the last is interrupted too,
    // the caller gets -EINTR.
    for (int tries = 1; answer == -EINTR && tries < EvdevSyscalls::interruptedTries; ++tries)
        answer = call();
    return answer;
}

}  // namespace

int EvdevSyscalls::open(const std::string& path, int flags) {
    return uninterrupted([&] { return kernelOpen(path, flags); });
}

void EvdevSyscalls::close(int fd) {
    ::close(fd);
}

long EvdevSyscalls::keyCode(int fd, std::uint32_t scancode) {
    return uninterrupted([&] { return kernelKeyCode(fd, scancode); });
}

long EvdevSyscalls::setKeyCode(int fd, std::uint32_t scancode, std::uint32_t code) {
    return uninterrupted([&] { return kernelSetKeyCode(fd, scancode, code); });
}

long EvdevSyscalls::keyState(int fd, KeyState& state) {
    return uninterrupted([&] { return kernelKeyState(fd, state); });
}

long EvdevSyscalls::read(int fd, std::span<std::uint8_t> bytes) {
    return uninterrupted([&] { return kernelRead(fd, bytes); });
}

int EvdevSyscalls::kernelOpen(const std::string& path, int flags) {
    return static_cast<int>(result(::open(path.c_str(), flags)));
}

long EvdevSyscalls::kernelKeyCode(int fd, std::uint32_t scancode) {
    input_keymap_entry e = entry(scancode, 0);
    const long answer = result(::ioctl(fd, EVIOCGKEYCODE_V2, &e));
    return answer < 0 ? answer : static_cast<long>(e.keycode);
}

long EvdevSyscalls::kernelSetKeyCode(int fd, std::uint32_t scancode, std::uint32_t code) {
    const input_keymap_entry e = entry(scancode, code);
    return result(::ioctl(fd, EVIOCSKEYCODE_V2, &e));
}

long EvdevSyscalls::kernelKeyState(int fd, KeyState& state) {
    // Cleared first because the kernel may fill fewer bytes than the array has; after a failed
    // call no stale key reads as down.
    state.fill(0);
    const long answer = result(::ioctl(fd, EVIOCGKEY(state.size()), state.data()));
    // On success the ioctl answers with the number of bytes copied, which is turned into 0 here.
    return answer < 0 ? answer : 0;
}

long EvdevSyscalls::kernelRead(int fd, std::span<std::uint8_t> bytes) {
    return result(::read(fd, bytes.data(), bytes.size()));
}

int EvdevSyscalls::poll(std::span<pollfd> fds, int timeoutMilliseconds) {
    return static_cast<int>(result(::poll(fds.data(), fds.size(), timeoutMilliseconds)));
}

int EvdevSyscalls::eventfd() {
    return static_cast<int>(result(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)));
}

void EvdevSyscalls::signal(int fd) {
    const std::uint64_t one = 1;
    // A full counter already wakes the reader; nothing else can fail here.
    [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
}

std::shared_ptr<EvdevSyscalls> EvdevSyscalls::system() {
    // Made once, at the first call, even when several threads arrive together.
    static const auto kernel = std::make_shared<EvdevSyscalls>();
    return kernel;
}

}  // namespace cobaltine

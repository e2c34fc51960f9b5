#pragma once
// EvdevSyscalls: the kernel calls an evdev (input event) node is used through, one method per
// call, so tests can stand in for the kernel. Results are the call's result, or -errno when it
// fails. A call a signal interrupts (EINTR) did nothing and is made again, up to
// `interruptedTries` times in all: an interruption is no refusal of the node. The kernel's own
// calls, made once each, are the protected virtual ones a stand-in replaces; poll is left to its
// callers, who wait again for the time left.
#include <linux/input-event-codes.h>
#include <poll.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace cobaltine {

class EvdevSyscalls {
  public:
    // The key codes down on a node, one bit each: code c is bit c % 8 of byte c / 8.
    using KeyState = std::array<std::uint8_t, KEY_MAX / 8 + 1>;

    // How many times in all a call is made while signals interrupt it.
    static constexpr int interruptedTries = 16;

    virtual ~EvdevSyscalls() = default;

    [[nodiscard]] int open(const std::string& path, int flags);
    // Never made again: the descriptor is closed whatever it answers.
    virtual void close(int fd);
    // EVIOCGKEYCODE_V2 for a 4-byte scancode: the key code it sends now.
    [[nodiscard]] long keyCode(int fd, std::uint32_t scancode);
    // EVIOCSKEYCODE_V2 for a 4-byte scancode: 0 when the key code was set.
    [[nodiscard]] long setKeyCode(int fd, std::uint32_t scancode, std::uint32_t code);
    // EVIOCGKEY: fills `state` with the codes down on the node now; 0 when it was read.
    [[nodiscard]] long keyState(int fd, KeyState& state);
    // Whether `code` is down in `state`.
    [[nodiscard]] static bool isDown(const KeyState& state, std::uint32_t code) {
        return code <= KEY_MAX && ((state[code / 8] >> (code % 8)) & 1) != 0;
    }
    // Reads whole input events into `bytes`: the number of bytes read.
    [[nodiscard]] long read(int fd, std::span<std::uint8_t> bytes);
    [[nodiscard]] virtual int poll(std::span<pollfd> fds, int timeoutMilliseconds);
    // A non-blocking eventfd, to wake a reader, and the call that wakes it.
    [[nodiscard]] virtual int eventfd();
    virtual void signal(int fd);

    // The kernel itself.
    [[nodiscard]] static std::shared_ptr<EvdevSyscalls> system();

  protected:
    // The kernel's calls of the methods above, each made once.
    [[nodiscard]] virtual int kernelOpen(const std::string& path, int flags);
    [[nodiscard]] virtual long kernelKeyCode(int fd, std::uint32_t scancode);
    [[nodiscard]] virtual long kernelSetKeyCode(int fd, std::uint32_t scancode, std::uint32_t code);
    [[nodiscard]] virtual long kernelKeyState(int fd, KeyState& state);
    [[nodiscard]] virtual long kernelRead(int fd, std::span<std::uint8_t> bytes);
};

}  // namespace cobaltine

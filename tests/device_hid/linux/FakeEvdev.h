#pragma once
// The kernel's evdev calls, answered in memory: each node path given to the fake belongs to one
// HID device's keymap (shared by all the nodes of that device), and every opened node is the
// read end of a pipe whose other end the test writes input events to. Records every key code set.
//
// Each node keeps its key state as the kernel does: a key's press or release sends the code its
// scancode is mapped to at that moment; a press of a code already down and a release of a code
// not down are dropped; and when a scancode's code is set, the old code is released only when no
// scancode of the device sends it any more. A node unplugged hangs up as the kernel's does: its
// open descriptors read the end of the file and answer ENODEV, and its path opens no more until a
// node of another device takes it. A node that ends while the tree still lists it (the kernel
// taking its device down) hangs up alike, and its path answers ENODEV until it is unplugged.
#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "device_hid/linux/EvdevSyscalls.h"

namespace cobaltine::testing {

class FakeEvdev final : public EvdevSyscalls {
  public:
    // One HID device's keymap: scancode -> key code, for the scancodes the device has.
    struct Keymap {
        std::map<std::uint32_t, std::uint32_t> codes;
        int setError = 0;                           // errno every set fails with
        int keyStateError = 0;                      // errno every read of the key state fails with
        std::map<std::uint32_t, int> readErrors{};  // scancode -> errno each read of it fails with
        int writes = 0;  // the key codes set through any node of it, refused ones included
    };

    // The calls a test can step in before.
    enum class Call { open, close, keyCode, setKeyCode, keyState };

    struct Set {
        std::string path;
        std::uint32_t scancode;
        std::uint32_t code;
        friend bool operator==(const Set&, const Set&) = default;
    };

    FakeEvdev() = default;
    FakeEvdev(const FakeEvdev&) = delete;
    FakeEvdev& operator=(const FakeEvdev&) = delete;
    ~FakeEvdev() override {
        for (const auto& [fd, node] : open_) {
            ::close(fd);
            if (node.writer >= 0) ::close(node.writer);
        }
    }

    // A node of the HID device with `keymap`; opening it fails with `openError` when not 0.
    void add(const std::string& path, std::shared_ptr<Keymap> keymap, int openError = 0) {
        std::lock_guard guard(lock_);
        nodes_[path] = {std::move(keymap), openError};
    }

    // The node ends: its readers see the end, and the path is free for another device's node.
    void unplug(const std::string& path) {
        std::lock_guard guard(lock_);
        nodes_.erase(path);
        down_.erase(path);
        for (auto& [fd, node] : open_)
            if (node.path == path && node.writer >= 0) {
                ::close(node.writer);
                node.writer = -1;
            }
    }

    // The node ends while the tree still lists it: its readers see the end, its descriptors and
    // its path answer ENODEV.
    void end(const std::string& path) {
        std::lock_guard guard(lock_);
        nodes_.at(path).openError = ENODEV;
        down_.erase(path);
        for (auto& [fd, node] : open_)
            if (node.path == path && node.writer >= 0) {
                ::close(node.writer);
                node.writer = -1;
            }
    }

    // Runs `hook` (with the call and the node's path) at the start of every call on a node,
    // before the node is looked up; it may change the nodes.
    void setBeforeCall(std::function<void(Call, const std::string&)> hook) {
        std::lock_guard guard(lock_);
        beforeCall_ = std::move(hook);
    }
    // The same before every open only.
    void setBeforeOpen(std::function<void(const std::string&)> hook) {
        if (!hook) {
            setBeforeCall(nullptr);
            return;
        }
        setBeforeCall([hook = std::move(hook)](Call call, const std::string& path) {
            if (call == Call::open) hook(path);
        });
    }

    void setOpenError(const std::string& path, int openError) {
        std::lock_guard guard(lock_);
        nodes_.at(path).openError = openError;
    }

    // The next `times` opens, reads of a key code, writes of a key code or reads of the key
    // state, on any node, answer `error` instead, as the kernel's refusal (or, with EINTR, as a
    // signal interrupting the call).
    void failNext(int error, int times = 1) {
        std::lock_guard guard(lock_);
        failNext_ = error;
        failures_ = times;
    }

    // Every poll from now on fails with `error` (0: polls work).
    void setPollError(int error) { pollError_ = error; }

    [[nodiscard]] std::vector<Set> sets() const {
        std::lock_guard guard(lock_);
        return sets_;
    }
    [[nodiscard]] int openCount() const {
        std::lock_guard guard(lock_);
        return static_cast<int>(open_.size());
    }
    [[nodiscard]] bool isOpen(const std::string& path) const {
        std::lock_guard guard(lock_);
        for (const auto& [fd, node] : open_)
            if (node.path == path) return true;
        return false;
    }

    // Writes the events to every open descriptor of the node, as the kernel would queue them.
    void send(const std::string& path, const std::vector<input_event>& events) {
        std::lock_guard guard(lock_);
        sendLocked(path, events);
    }

    // The key of `scancode` on the node goes down (value 1) or up (0): the code the scancode
    // sends now changes state, unless it already is in that state.
    void key(const std::string& path, std::uint32_t scancode, int value) {
        std::lock_guard guard(lock_);
        const auto& codes = nodes_.at(path).keymap->codes;
        const auto code = codes.find(scancode);
        if (code == codes.end()) return;
        std::set<std::uint32_t>& down = down_[path];
        if ((value != 0) == down.contains(code->second)) return;
        if (value != 0)
            down.insert(code->second);
        else
            down.erase(code->second);
        sendLocked(path, {event(EV_MSC, MSC_SCAN, static_cast<int>(scancode)),
                          event(EV_KEY, code->second, value), event(EV_SYN, SYN_REPORT, 0)});
    }
    // The codes down on the node.
    [[nodiscard]] std::set<std::uint32_t> down(const std::string& path) const {
        std::lock_guard guard(lock_);
        const auto it = down_.find(path);
        return it == down_.end() ? std::set<std::uint32_t>{} : it->second;
    }

    void close(int fd) override {
        before(Call::close, fd);
        std::lock_guard guard(lock_);
        const auto it = open_.find(fd);
        if (it == open_.end()) {
            EvdevSyscalls::close(fd);  // the wake-up eventfd
            return;
        }
        ::close(it->first);
        if (it->second.writer >= 0) ::close(it->second.writer);
        open_.erase(it);
    }
    int poll(std::span<pollfd> fds, int timeoutMilliseconds) override {
        if (const int error = pollError_) return -error;
        return EvdevSyscalls::poll(fds, timeoutMilliseconds);
    }

  protected:
    int kernelOpen(const std::string& path, int) override {
        before(Call::open, path);
        std::lock_guard guard(lock_);
        if (const int error = failure()) return -error;
        const auto it = nodes_.find(path);
        if (it == nodes_.end()) return -ENOENT;
        if (it->second.openError != 0) return -it->second.openError;
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC | O_NONBLOCK) != 0) return -errno;
        open_[pipe[0]] = {path, it->second.keymap, pipe[1]};
        return pipe[0];
    }
    long kernelKeyCode(int fd, std::uint32_t scancode) override {
        before(Call::keyCode, fd);
        std::lock_guard guard(lock_);
        const Open& node = open_.at(fd);
        if (node.writer < 0) return -ENODEV;
        if (const int error = failure()) return -error;
        if (const auto error = node.keymap->readErrors.find(scancode);
            error != node.keymap->readErrors.end())
            return -error->second;
        const auto& codes = node.keymap->codes;
        const auto it = codes.find(scancode);
        return it == codes.end() ? -EINVAL : static_cast<long>(it->second);
    }
    long kernelSetKeyCode(int fd, std::uint32_t scancode, std::uint32_t code) override {
        before(Call::setKeyCode, fd);
        std::lock_guard guard(lock_);
        const Open& node = open_.at(fd);
        if (node.writer < 0) return -ENODEV;
        sets_.push_back({node.path, scancode, code});
        ++node.keymap->writes;
        if (const int error = failure()) return -error;
        if (node.keymap->setError != 0) return -node.keymap->setError;
        auto& codes = node.keymap->codes;
        const auto it = codes.find(scancode);
        if (it == codes.end()) return -EINVAL;
        const std::uint32_t old = std::exchange(it->second, code);
        const bool isStillSent = std::any_of(
            codes.begin(), codes.end(), [&](const auto& entry) { return entry.second == old; });
        if (!isStillSent && down_[node.path].erase(old) != 0)
            sendLocked(node.path, {event(EV_KEY, old, 0), event(EV_SYN, SYN_REPORT, 0)});
        return 0;
    }
    long kernelKeyState(int fd, KeyState& state) override {
        before(Call::keyState, fd);
        std::lock_guard guard(lock_);
        state.fill(0);
        const auto it = open_.find(fd);
        if (it == open_.end()) return -EBADF;
        if (it->second.writer < 0) return -ENODEV;
        if (const int error = failure()) return -error;
        if (const int error = it->second.keymap->keyStateError) return -error;
        for (const std::uint32_t code : down_[it->second.path])
            state[code / 8] |= static_cast<std::uint8_t>(1u << (code % 8));
        return 0;
    }

  private:
    // The error the call under way answers instead, if any (lock held).
    int failure() {
        if (failures_ == 0) return 0;
        --failures_;
        return failNext_;
    }

    // The hook runs unlocked: it may change the nodes.
    void before(Call call, const std::string& path) {
        std::function<void(Call, const std::string&)> hook;
        {
            std::lock_guard guard(lock_);
            hook = beforeCall_;
        }
        if (hook) hook(call, path);
    }
    void before(Call call, int fd) {
        std::string path;
        {
            std::lock_guard guard(lock_);
            if (!beforeCall_) return;
            const auto it = open_.find(fd);
            if (it == open_.end()) return;  // the wake-up eventfd
            path = it->second.path;
        }
        before(call, path);
    }

    static input_event event(std::uint16_t type, std::uint32_t code, int value) {
        input_event e{};
        e.type = type;
        e.code = static_cast<std::uint16_t>(code);
        e.value = value;
        return e;
    }
    void sendLocked(const std::string& path, const std::vector<input_event>& events) {
        for (const auto& [fd, node] : open_)
            if (node.path == path && node.writer >= 0)
                (void)!::write(node.writer, events.data(), events.size() * sizeof(input_event));
    }

    struct Node {
        std::shared_ptr<Keymap> keymap;
        int openError = 0;
    };
    struct Open {
        std::string path;
        std::shared_ptr<Keymap> keymap;
        int writer = -1;  // -1 once the node is unplugged
    };

    mutable std::mutex lock_;
    std::map<std::string, Node> nodes_;
    std::map<int, Open> open_;  // by the descriptor handed out
    std::vector<Set> sets_;
    std::map<std::string, std::set<std::uint32_t>> down_;  // the codes down, by node path
    int failNext_ = 0;
    int failures_ = 0;  // the calls left that answer failNext_
    std::atomic<int> pollError_ = 0;
    std::function<void(Call, const std::string&)> beforeCall_;
};

// The events a press (value 1) or release (0) of the usage makes: its scancode, the key, the
// end of the report.
inline std::vector<input_event> keyEvents(std::uint32_t page, std::uint32_t usage,
                                          std::uint16_t key, int value) {
    input_event scan{};
    scan.type = EV_MSC;
    scan.code = MSC_SCAN;
    scan.value = static_cast<int>(page << 16 | usage);
    input_event press{};
    press.type = EV_KEY;
    press.code = key;
    press.value = value;
    input_event sync{};
    sync.type = EV_SYN;
    sync.code = SYN_REPORT;
    return {scan, press, sync};
}

}  // namespace cobaltine::testing

#include "device_hid/linux/EvdevPointerTap.h"

#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <system_error>

#include "device_hid/PressGate.h"
#include "device_hid/linux/EvdevSyscalls.h"
#include "runtime/Log.h"

namespace cobaltine {

namespace {

constexpr int firstButtonCode = BTN_LEFT;
constexpr int lastButtonCode = BTN_TASK;  // button 7

std::string errorText(int error) {
    return std::generic_category().message(error);
}

bool isButtonCode(unsigned code) {
    return code >= firstButtonCode && code <= lastButtonCode;
}

// The event node names of the folder ("event3"), in name order.
std::vector<std::string> eventNodeNames(const std::filesystem::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("event")) names.insert(name);
    }
    return {names.begin(), names.end()};
}

// One capability bitmap of a node from sysfs (hex words, most significant first), read without
// opening the node: whether it has the bit.
bool hasCapability(const std::filesystem::path& sysfsInput, const std::string& name,
                   const char* kind, unsigned bit) {
    std::ifstream file(sysfsInput / name / "device" / "capabilities" / kind);
    std::vector<unsigned long long> words;
    std::string word;
    while (file >> word)
        words.push_back(std::stoull(word, nullptr, 16));
    constexpr unsigned bitsPerWord = 8 * sizeof(long);
    const std::size_t fromEnd = bit / bitsPerWord;
    if (fromEnd >= words.size()) return false;
    return ((words[words.size() - 1 - fromEnd] >> (bit % bitsPerWord)) & 1) != 0;
}

// Whether the node is a relative pointer with one of the remappable buttons: one the tap may
// hold. Touchpads and tablets (absolute) are never held.
bool isRemappablePointer(const std::filesystem::path& sysfsInput, const std::string& name) {
    if (!hasCapability(sysfsInput, name, "rel", REL_X)) return false;
    for (unsigned code = BTN_MIDDLE; code <= lastButtonCode; ++code)
        if (hasCapability(sysfsInput, name, "key", code)) return true;
    return false;
}

// Whether a node holds any key or button down now (EVIOCGKEY).
bool holdsKey(int fd) {
    EvdevSyscalls::KeyState down{};
    if (EvdevSyscalls::system()->keyState(fd, down) < 0) return false;
    return std::any_of(down.begin(), down.end(), [](std::uint8_t byte) { return byte != 0; });
}

void addEvent(std::vector<input_event>& events, std::uint16_t type, std::uint16_t code, int value) {
    input_event event{};
    event.type = type;
    event.code = code;
    event.value = value;
    events.push_back(event);
}

}  // namespace

std::vector<input_event> EvdevPointerTap::strokeEvents(const Stroke& stroke) {
    std::vector<input_event> events;
    const auto step = [&](std::uint16_t code, int value) {
        addEvent(events, EV_KEY, code, value);
        addEvent(events, EV_SYN, SYN_REPORT, 0);
    };
    for (const std::uint16_t modifier : stroke.modifiers)
        step(modifier, 1);
    step(stroke.key, 1);
    step(stroke.key, 0);
    for (auto it = stroke.modifiers.rbegin(); it != stroke.modifiers.rend(); ++it)
        step(*it, 0);
    return events;
}

// What the reader hands to the main executor; touched there only.
struct EvdevPointerTap::Owner {
    OnDown onDown;
    bool isListening = true;
};

// The reader thread and what it holds.
struct EvdevPointerTap::Reader {
    struct Held {
        int fd = -1;
        libevdev* device = nullptr;
        int cloneFd = -1;
        libevdev_uinput* clone = nullptr;
        PressGate gate;
        std::optional<std::uint32_t> scancode;
        std::string name;  // "event3": whose presses `GrabbedPresses` hands on
        // The events of the frame being read, passed on together at its SYN_REPORT.
        std::vector<input_event> frame;
    };

    Reader(const Environment& environment, Executor::Weak main, std::shared_ptr<Owner> owner,
           std::set<int> assigned, std::set<std::string> own)
        : environment(environment),
          main(std::move(main)),
          owner(std::move(owner)),
          assigned(std::move(assigned)),
          own(std::move(own)) {}
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    ~Reader() {
        for (auto& [name, held] : nodes)
            release(held);
        if (wake >= 0) ::close(wake);
    }

    const Environment& environment;
    const Executor::Weak main;
    const std::shared_ptr<Owner> owner;
    int wake = -1;
    std::atomic<bool> isStopping{false};

    std::mutex mutex;                // guards the two below
    std::set<int> assigned;          // as the remapper last gave it
    std::set<std::string> own;       // the devnodes of the virtual keyboard and the clones
    bool isAssignedChanged = false;  // the held set is to follow `assigned`

    // Wakes the reader from its poll. A write the counter cannot take (EAGAIN) finds it
    // already set, so the reader wakes all the same; any other failure is logged.
    void wakeUp() const {
        const std::uint64_t one = 1;
        if (::write(wake, &one, sizeof one) >= 0) return;
        if (const int error = errno; error != EAGAIN)
            Log("remapper").error("waking the pointer reader failed: {}", errorText(error));
    }

    // Clears the wake-up the reader woke for; a counter already cleared (EAGAIN) is no fault.
    void clearWakeUp() const {
        std::uint64_t count = 0;
        if (::read(wake, &count, sizeof count) >= 0) return;
        if (const int error = errno; error != EAGAIN)
            Log("remapper")
                .error("clearing the pointer reader's wake-up failed: {}", errorText(error));
    }

    std::set<int> snapshot;             // the reader's copy of `assigned`
    std::map<std::string, Held> nodes;  // held, by node name
    std::set<std::string> foreign;      // nodes another program holds; logged once
    bool isWaitingForKeys = false;      // a node to hold still had a key down at the last scan

    void release(Held& held) {
        // Removing the clone first makes the kernel release every key it held.
        if (held.clone) libevdev_uinput_destroy(held.clone);
        if (held.cloneFd >= 0) ::close(held.cloneFd);
        if (held.device) {
            (void)libevdev_grab(held.device, LIBEVDEV_UNGRAB);
            libevdev_free(held.device);
        }
        if (held.fd >= 0) ::close(held.fd);
        held = {};
    }

    // A relative pointer that declares an assigned button.
    [[nodiscard]] bool declaresAssigned(const libevdev* device) const {
        if (!libevdev_has_event_code(device, EV_REL, REL_X)) return false;
        for (const int button : snapshot)
            if (button >= 0 && button <= lastButtonCode - firstButtonCode &&
                libevdev_has_event_code(device, EV_KEY, static_cast<unsigned>(buttonCode(button))))
                return true;
        return false;
    }

    [[nodiscard]] bool isOwn(const std::string& name) {
        const std::scoped_lock lock(mutex);
        return own.contains((environment.inputFolder / name).string());
    }

    // Holds the node when it is a pointer node of an assigned button with no key down.
    void tryHold(const std::string& name) {
        const std::string path = (environment.inputFolder / name).string();
        Held held;
        held.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (held.fd < 0) return;
        if (libevdev_new_from_fd(held.fd, &held.device) < 0 || !declaresAssigned(held.device)) {
            release(held);
            return;
        }
        // Grabbed first, then looked at: a press landing between a look and a grab would reach
        // the desktop while its release came only here. A key down now goes back to the
        // desktop, which saw its press, and the node is tried again soon.
        if (const int grabbed = libevdev_grab(held.device, LIBEVDEV_GRAB); grabbed < 0) {
            if (foreign.insert(name).second)
                Log("remapper")
                    .notice("{} is held by another program ({}); it is left alone", path,
                            errorText(-grabbed));
            release(held);
            return;
        }
        if (holdsKey(held.fd)) {
            isWaitingForKeys = true;
            release(held);  // ungrabs
            return;
        }
        held.cloneFd = ::open(environment.uinput.c_str(), O_RDWR | O_CLOEXEC);
        const int made = held.cloneFd < 0 ? -errno
                                          : libevdev_uinput_create_from_device(
                                                held.device, held.cloneFd, &held.clone);
        if (made < 0) {
            Log("remapper")
                .error("no virtual copy of {} could be made: {}", path, errorText(-made));
            release(held);
            return;
        }
        if (const char* node = libevdev_uinput_get_devnode(held.clone)) {
            const std::scoped_lock lock(mutex);
            own.insert(node);
        }
        held.name = name;
        nodes.emplace(name, std::move(held));
    }

    // Follows the assigned buttons: releases nodes that no longer declare one, holds new ones.
    void scan() {
        isWaitingForKeys = false;
        for (auto it = nodes.begin(); it != nodes.end();) {
            if (declaresAssigned(it->second.device)) {
                ++it;
                continue;
            }
            forgetOwn(it->second);
            release(it->second);
            it = nodes.erase(it);
        }
        if (snapshot.empty()) return;
        const auto names = eventNodeNames(environment.inputFolder);
        std::erase_if(foreign, [&](const std::string& name) {
            return std::find(names.begin(), names.end(), name) == names.end();
        });
        for (const std::string& name : names) {
            if (nodes.contains(name) || foreign.contains(name) || isOwn(name)) continue;
            if (environment.admits && !environment.admits(name)) continue;
            tryHold(name);
        }
    }

    void forgetOwn(const Held& held) {
        if (!held.clone) return;
        if (const char* node = libevdev_uinput_get_devnode(held.clone)) {
            const std::scoped_lock lock(mutex);
            own.erase(node);
        }
    }

    // Queues the event for the clone; a frame goes out in one write at its SYN_REPORT, so the
    // copy costs one system call per frame (the kernel stamps the time as it takes them).
    static void pass(Held& held, const input_event& event) {
        held.frame.push_back(event);
        if (event.type == EV_SYN && event.code == SYN_REPORT) flush(held);
    }

    static void flush(Held& held) {
        if (held.frame.empty()) return;
        const auto size = held.frame.size() * sizeof(input_event);
        (void)!::write(libevdev_uinput_get_fd(held.clone), held.frame.data(), size);
        held.frame.clear();
    }

    void hear(const Held& held, RawInput input) const {
        if (environment.grabbed) environment.grabbed->pressed(held.name, input);
    }

    void handle(Held& held, const input_event& event) {
        if (event.type == EV_SYN && event.code == SYN_DROPPED) return;  // libevdev resyncs
        if (event.type == EV_MSC && event.code == MSC_SCAN) {
            held.scancode = static_cast<std::uint32_t>(event.value);
        } else if (event.type == EV_KEY) {
            if (event.value == 1 && held.scancode)
                hear(held, {.page = *held.scancode >> 16, .usage = *held.scancode & 0xFFFF});
            held.scancode.reset();
            if (isButtonCode(event.code)) {
                const int button = event.code - firstButtonCode;
                switch (held.gate.judge(button, event.value, snapshot)) {
                    case PressGate::Verdict::pass:
                        break;
                    case PressGate::Verdict::swallow:
                        return;
                    case PressGate::Verdict::perform:
                        main.post([owner = owner, button] {
                            if (owner->isListening) owner->onDown(button);
                        });
                        return;
                }
            }
        } else if (event.type == EV_REL && event.code == REL_HWHEEL && event.value != 0) {
            hear(held, {.page = RawInput::consumerPage,
                        .usage = RawInput::acPan,
                        .isNegative = event.value < 0});
        } else if (event.type == EV_SYN) {
            held.scancode.reset();
        }
        pass(held, event);
    }

    // Passes on what the node has; false when the node is gone.
    bool drain(Held& held) {
        input_event event{};
        unsigned flags = LIBEVDEV_READ_FLAG_NORMAL;
        while (!isStopping) {
            const int status = libevdev_next_event(held.device, flags, &event);
            if (status == -EAGAIN) {
                if (flags == LIBEVDEV_READ_FLAG_NORMAL) {
                    flush(held);
                    return true;
                }
                flags = LIBEVDEV_READ_FLAG_NORMAL;  // the resync is over
                continue;
            }
            if (status < 0) return false;
            if (status == LIBEVDEV_READ_STATUS_SYNC) flags = LIBEVDEV_READ_FLAG_SYNC;
            handle(held, event);
        }
        return true;
    }

    void run() {
        using Clock = std::chrono::steady_clock;
        auto rescanAt = Clock::now();
        std::vector<pollfd> fds;
        std::vector<std::string> names;
        while (!isStopping) {
            {
                const std::scoped_lock lock(mutex);
                if (isAssignedChanged) {
                    snapshot = assigned;
                    isAssignedChanged = false;
                    rescanAt = Clock::now();
                }
            }
            if (Clock::now() >= rescanAt) {
                scan();
                rescanAt = Clock::now() +
                           (isWaitingForKeys ? environment.heldKeyRetry : environment.rescan);
            }
            fds.assign({pollfd{.fd = wake, .events = POLLIN, .revents = 0}});
            names.clear();
            for (const auto& [name, held] : nodes) {
                fds.push_back({.fd = held.fd, .events = POLLIN, .revents = 0});
                names.push_back(name);
            }
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(rescanAt - Clock::now());
            const int ready = ::poll(fds.data(), fds.size(),
                                     static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
            if (ready < 0 && errno != EINTR) {
                Log("remapper")
                    .error("polling the held pointer nodes failed: {}", errorText(errno));
                return;
            }
            if (isStopping) return;
            if ((fds[0].revents & POLLIN) != 0) clearWakeUp();
            for (std::size_t i = 1; ready > 0 && i < fds.size(); ++i) {
                if (fds[i].revents == 0) continue;
                Held& held = nodes.at(names[i - 1]);
                if (drain(held)) continue;
                // The node left: its clone goes with it, releasing what it held.
                forgetOwn(held);
                release(held);
                nodes.erase(names[i - 1]);
            }
        }
    }
};

EvdevPointerTap::EvdevPointerTap(Executor& main, Environment environment)
    : main_(main), environment_(std::move(environment)) {}

EvdevPointerTap::~EvdevPointerTap() {
    stop();
}

bool EvdevPointerTap::hasAccess() {
    const int uinput = ::open(environment_.uinput.c_str(), O_RDWR | O_CLOEXEC);
    if (uinput < 0) return false;
    ::close(uinput);
    for (const std::string& name : eventNodeNames(environment_.inputFolder)) {
        if (environment_.admits && !environment_.admits(name)) continue;
        if (!isRemappablePointer(environment_.sysfsInput, name)) continue;
        const std::string path = (environment_.inputFolder / name).string();
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && (errno == EACCES || errno == EPERM)) return false;
        if (fd >= 0) ::close(fd);
    }
    return true;
}

bool EvdevPointerTap::hasVirtualInput() {
    std::error_code error;
    return std::filesystem::exists(environment_.uinput, error);
}

bool EvdevPointerTap::start(std::set<int> assigned, std::set<std::uint16_t> keys, OnDown onDown) {
    stop();
    keyboardFd_ = ::open(environment_.uinput.c_str(), O_RDWR | O_CLOEXEC);
    if (keyboardFd_ < 0) {
        if (errno != EACCES && errno != EPERM)
            Log("remapper")
                .error("{} does not open: {}", environment_.uinput.string(), errorText(errno));
        return false;
    }
    keyboardDevice_ = libevdev_new();
    libevdev_set_name(keyboardDevice_, "Cobaltine virtual keyboard");
    (void)libevdev_enable_event_type(keyboardDevice_, EV_KEY);
    for (const std::uint16_t key : keys)
        (void)libevdev_enable_event_code(keyboardDevice_, EV_KEY, key, nullptr);
    if (const int made =
            libevdev_uinput_create_from_device(keyboardDevice_, keyboardFd_, &keyboard_);
        made < 0) {
        Log("remapper").error("the virtual keyboard could not be made: {}", errorText(-made));
        stop();
        return false;
    }
    std::set<std::string> own;
    if (const char* node = libevdev_uinput_get_devnode(keyboard_)) own.insert(node);

    owner_ = std::make_shared<Owner>(Owner{std::move(onDown), true});
    reader_ = std::make_unique<Reader>(environment_, main_.weak(), owner_, std::move(assigned),
                                       std::move(own));
    reader_->isAssignedChanged = true;
    reader_->wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (reader_->wake < 0) {
        Log("remapper").error("no wake-up for the pointer reader: {}", errorText(errno));
        stop();
        return false;
    }
    thread_ = std::thread([reader = reader_.get()] { reader->run(); });
    return true;
}

void EvdevPointerTap::setAssigned(std::set<int> assigned) {
    if (!reader_) return;
    {
        const std::scoped_lock lock(reader_->mutex);
        reader_->assigned = std::move(assigned);
        reader_->isAssignedChanged = true;
    }
    reader_->wakeUp();
}

void EvdevPointerTap::stop() {
    if (owner_) owner_->isListening = false;
    if (thread_.joinable()) {
        reader_->isStopping = true;
        reader_->wakeUp();
        thread_.join();
    }
    reader_.reset();  // releases every held node
    owner_.reset();
    if (keyboard_) libevdev_uinput_destroy(keyboard_);
    keyboard_ = nullptr;
    if (keyboardDevice_) libevdev_free(keyboardDevice_);
    keyboardDevice_ = nullptr;
    if (keyboardFd_ >= 0) ::close(keyboardFd_);
    keyboardFd_ = -1;
}

void EvdevPointerTap::press(const Stroke& stroke) {
    if (!keyboard_) return;
    for (const input_event& event : strokeEvents(stroke))
        (void)libevdev_uinput_write_event(keyboard_, event.type, event.code, event.value);
}

}  // namespace cobaltine

#include "device_hid/linux/ButtonListener.h"

#include <linux/input.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "device_hid/linux/CheckedOpen.h"
#include "device_hid/linux/EventNodes.h"
#include "runtime/Log.h"

namespace cobaltine {

namespace {

bool isListenedPage(std::int64_t page) {
    return page == RawInput::buttonPage || page == RawInput::keyboardPage ||
           page == RawInput::consumerPage;
}

bool isRefusal(int error) {
    return error == EACCES || error == EPERM;
}

}  // namespace

// What the owner's presses go through; touched only on the main executor.
struct ButtonListener::Owner {
    OnInput onInput;
    OnEnd onEnd;
    bool isListening = true;
};

// The names ("event3") of the device's evdev nodes the reader holds open, with the descriptor of
// each: whose presses the remapper hands on are the device's. Written by the reader as it looks
// for nodes and as one ends, read on the remapper's thread at each press of a node it holds, which
// so never walks the node tree. A node's name is taken again by the next node the kernel makes,
// perhaps another unit's, once the node has ended; the kernel ends every descriptor of the node
// first, so a name is the device's only while the reader's descriptor of it has not ended.
struct ButtonListener::Names {
    explicit Names(std::shared_ptr<EvdevSyscalls> syscalls) : syscalls(std::move(syscalls)) {}

    const std::shared_ptr<EvdevSyscalls> syscalls;
    std::mutex mutex;
    std::map<std::string, int> nodes;  // name -> the reader's descriptor

    void set(std::map<std::string, int> found) {
        const std::scoped_lock lock(mutex);
        nodes = std::move(found);
    }
    // Before the descriptor is closed, so that no later look polls a number reused.
    void drop(const std::string& name) {
        const std::scoped_lock lock(mutex);
        nodes.erase(name);
    }
    [[nodiscard]] bool serves(const std::string& name) {
        const std::scoped_lock lock(mutex);
        const auto node = nodes.find(name);
        if (node == nodes.end()) return false;
        std::array<pollfd, 1> fds{pollfd{.fd = node->second, .events = POLLIN, .revents = 0}};
        return syscalls->poll(fds, 0) >= 0 &&
               (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
    }
};

// The reader thread's state: the open nodes, each with the scancode of its last report.
struct ButtonListener::Reader {
    struct Node {
        int fd = -1;
        std::string name;  // "event3"
        std::optional<std::uint32_t> scancode;
    };

    Reader(Environment environment, Executor::Weak main, std::shared_ptr<Owner> owner, int vendorID,
           int productID, std::int64_t location)
        : environment(std::move(environment)),
          main(std::move(main)),
          owner(std::move(owner)),
          vendorID(vendorID),
          productID(productID),
          location(location) {}
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    const Environment environment;
    const Executor::Weak main;
    const std::shared_ptr<Owner> owner;
    const int vendorID;
    const int productID;
    const std::int64_t location;
    int wake = -1;
    std::atomic<bool> isStopping{false};
    std::map<std::string, Node> nodes;  // by path
    const std::shared_ptr<Names> names = std::make_shared<Names>(environment.syscalls);

    ~Reader() {
        names->set({});
        for (const auto& [path, node] : nodes)
            environment.syscalls->close(node.fd);
        if (wake >= 0) environment.syscalls->close(wake);
    }

    // The names of the device's nodes present now.
    [[nodiscard]] std::set<std::string> present() const {
        std::set<std::string> names;
        for (const EventNodes& device :
             EventNodes::of(environment.tree, vendorID, productID, location))
            names.insert(device.events.begin(), device.events.end());
        return names;
    }

    // Opens the device's nodes not open yet, and notes the names of the open ones it has now; the
    // errno of the last refusal, 0 without one.
    int join() {
        std::set<std::string> found = present();
        std::set<std::string> closed;
        for (const std::string& name : found)
            if (!nodes.contains(environment.inputFolder / name)) closed.insert(name);
        const CheckedOpen opening = CheckedOpen::of(*environment.syscalls, environment.inputFolder,
                                                    closed, [this] { return present(); });
        if (opening.listed) found = *opening.listed;
        for (const auto& [name, fd] : opening.opened)
            nodes.emplace(environment.inputFolder / name, Node{fd, name, std::nullopt});
        int refused = 0;
        for (const auto& [name, error] : opening.failed)
            if (isRefusal(error)) refused = error;
        std::map<std::string, int> held;
        for (const auto& [path, node] : nodes)
            if (found.contains(node.name)) held.emplace(node.name, node.fd);
        names->set(std::move(held));
        return refused;
    }

    void deliver(RawInput input) const { deliverTo(main, owner, input); }

    static void deliverTo(const Executor::Weak& main, const std::shared_ptr<Owner>& owner,
                          RawInput input) {
        if (!isListenedPage(input.page)) return;
        main.post([owner = owner, input] {
            if (owner->isListening) owner->onInput(input);
        });
    }

    // The reader stops for good: logged, and the owner told unless it stopped listening.
    void end(int error) {
        Log("hid").error("button listener of {:04x}:{:04x}: polling its input nodes failed: {}",
                         vendorID, productID, std::generic_category().message(error));
        main.post([owner = owner] {
            if (owner->isListening && owner->onEnd) owner->onEnd();
        });
    }

    void handle(Node& node, const input_event& event) {
        if (event.type == EV_MSC && event.code == MSC_SCAN) {
            node.scancode = static_cast<std::uint32_t>(event.value);
        } else if (event.type == EV_KEY) {
            // Only the press counts: 0 is the release, 2 the auto-repeat.
            if (event.value == 1 && node.scancode)
                deliver({.page = *node.scancode >> 16, .usage = *node.scancode & 0xFFFF});
            node.scancode.reset();
        } else if (event.type == EV_REL && event.code == REL_HWHEEL && event.value != 0) {
            deliver({.page = RawInput::consumerPage,
                     .usage = RawInput::acPan,
                     .isNegative = event.value < 0});
        } else if (event.type == EV_SYN) {
            node.scancode.reset();
        }
    }

    // Reads what the node has; false when the node is gone.
    bool drain(Node& node) {
        std::array<input_event, 64> events;
        while (!isStopping) {
            const long n = environment.syscalls->read(
                node.fd, {reinterpret_cast<std::uint8_t*>(events.data()), sizeof events});
            if (n == -EAGAIN || n == -EINTR) return true;
            if (n <= 0) return false;
            const auto count = static_cast<std::size_t>(n) / sizeof(input_event);
            for (std::size_t i = 0; i < count; ++i)
                handle(node, events[i]);
            if (count < events.size()) return true;
        }
        return true;
    }

    void run() {
        using Clock = std::chrono::steady_clock;
        auto rescanAt = Clock::now() + environment.rescan;
        std::vector<pollfd> fds;
        std::vector<std::string> paths;
        while (!isStopping) {
            fds.assign({pollfd{.fd = wake, .events = POLLIN, .revents = 0}});
            paths.clear();
            for (const auto& [path, node] : nodes) {
                fds.push_back({.fd = node.fd, .events = POLLIN, .revents = 0});
                paths.push_back(path);
            }
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(rescanAt - Clock::now());
            const int ready = environment.syscalls->poll(
                fds, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
            // A poll that cannot work ends the reading; the listener stays until stopped.
            if (ready < 0 && ready != -EINTR) {
                end(-ready);
                return;
            }
            if (isStopping || (fds[0].revents & POLLIN) != 0) return;
            for (std::size_t i = 1; ready > 0 && i < fds.size(); ++i) {
                if (fds[i].revents == 0) continue;
                Node& node = nodes.at(paths[i - 1]);
                if (drain(node)) continue;
                // Its name may go to another unit's node from now on.
                names->drop(node.name);
                environment.syscalls->close(node.fd);
                nodes.erase(paths[i - 1]);
            }
            if (Clock::now() >= rescanAt) {
                (void)join();
                rescanAt = Clock::now() + environment.rescan;
            }
        }
    }
};

ButtonListener::ButtonListener(std::shared_ptr<Owner> owner, std::unique_ptr<Reader> reader)
    : owner_(std::move(owner)), reader_(std::move(reader)) {
    thread_ = std::thread([reader = reader_.get()] { reader->run(); });
}

std::unique_ptr<ButtonListener> ButtonListener::start(Environment environment, Executor& main,
                                                      int vendorID, int productID,
                                                      std::int64_t location, OnInput onInput,
                                                      OnEnd onEnd) {
    auto owner = std::make_shared<Owner>(Owner{std::move(onInput), std::move(onEnd), true});
    auto reader = std::make_unique<Reader>(std::move(environment), main.weak(), owner, vendorID,
                                           productID, location);

    const int refused = reader->join();
    if (reader->nodes.empty()) {
        if (refused != 0 && reader->environment.requestAccess) reader->environment.requestAccess();
        return nullptr;
    }
    reader->wake = reader->environment.syscalls->eventfd();
    if (reader->wake < 0) return nullptr;
    auto grabbed = reader->environment.grabbed;
    auto listener = std::unique_ptr<ButtonListener>(new ButtonListener(owner, std::move(reader)));
    if (grabbed) {
        listener->grabbed_ = grabbed;
        // A held node is the device's when the reader found it among the device's nodes, at
        // the start or at its last look for new ones: the press reaches its clone without a
        // walk through the node tree.
        const auto serves = [names = listener->reader_->names](const std::string& node) {
            return names->serves(node);
        };
        listener->grabbedToken_ =
            grabbed->listen(serves, [main = main.weak(), owner](const RawInput& input) {
                Reader::deliverTo(main, owner, input);
            });
    }
    return listener;
}

ButtonListener::~ButtonListener() {
    stop();
}

void ButtonListener::stop() {
    owner_->isListening = false;
    if (grabbed_) {
        grabbed_->forget(grabbedToken_);
        grabbed_.reset();
    }
    if (!thread_.joinable()) return;
    reader_->isStopping = true;
    reader_->environment.syscalls->signal(reader_->wake);
    thread_.join();
    reader_.reset();  // closes the nodes
}

}  // namespace cobaltine

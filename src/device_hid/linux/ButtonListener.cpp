#include "device_hid/linux/ButtonListener.h"

#include <fcntl.h>
#include <linux/input.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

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

// The reader thread's state: the open nodes, each with the scancode of its last report.
struct ButtonListener::Reader {
    struct Node {
        int fd = -1;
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

    ~Reader() {
        for (const auto& [path, node] : nodes)
            environment.syscalls->close(node.fd);
        if (wake >= 0) environment.syscalls->close(wake);
    }

    // Opens the device's nodes not open yet; the errno of the last refusal, 0 without one.
    int join() {
        int refused = 0;
        for (const EventNodes& device :
             EventNodes::of(environment.tree, vendorID, productID, location))
            for (const std::string& path : device.paths(environment.inputFolder)) {
                if (nodes.contains(path)) continue;
                const int fd = environment.syscalls->open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
                if (fd >= 0)
                    nodes.emplace(path, Node{fd, std::nullopt});
                else if (isRefusal(-fd))
                    refused = -fd;
            }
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
        // A held node is the device's when the device's HID devices hold it now; a press comes
        // seldom enough to look it up each time.
        const auto serves = [tree = listener->reader_->environment.tree, vendorID, productID,
                             location](const std::string& node) {
            return std::ranges::any_of(EventNodes::of(tree, vendorID, productID, location),
                                       [&node](const EventNodes& device) {
                                           return std::ranges::find(device.events, node) !=
                                                  device.events.end();
                                       });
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

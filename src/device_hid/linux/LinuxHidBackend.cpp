/*
 * Answers from sysfs which hidraw nodes are present, opens their device files, and reports
 * arrivals and removals to a listener. A watch subscribes to the events first, then starts a
 * thread that lists the present nodes and goes on to poll the monitor. Both the listing and the
 * later events pass through one ledger on that thread, which decides what the listener hears.
 * Stopping writes to an eventfd that the thread polls next to the monitor, so it can be woken
 * while it waits.
 */
#include "device_hid/linux/LinuxHidBackend.h"

#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "device_hid/HIDError.h"
#include "device_hid/linux/HidrawConnection.h"
#include "device_hid/linux/HidrawLedger.h"
#include "device_hid/linux/SysfsParsing.h"
#include "runtime/Log.h"

namespace cobaltine {

namespace {

// One watch: a udev monitor and the thread that reads it until it is stopped.
class Watch : public std::enable_shared_from_this<Watch> {
  public:
    Watch(SysfsTree tree, HidBackend::Listener listener)
        : tree_(std::move(tree)), listener_(std::move(listener)) {}

    // The thread and the subscription share the watch, so this runs once both have let go,
    // possibly on the watch's own thread after a detach. A subscription that failed halfway leaves
    // some members unset, hence the checks.
    ~Watch() {
        if (monitor_ != nullptr) udev_monitor_unref(monitor_);
        if (udev_ != nullptr) udev_unref(udev_);
        if (stop_ >= 0) ::close(stop_);
    }

    // Subscribes; false when the monitor cannot be made.
    bool subscribe(const std::string& events) {
        stop_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        udev_ = udev_new();
        if (udev_ == nullptr || stop_ < 0) return false;
        monitor_ = udev_monitor_new_from_netlink(udev_, events.c_str());
        return monitor_ != nullptr &&
               udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr) >= 0 &&
               udev_monitor_enable_receiving(monitor_) >= 0;
    }

    void start() {
        // The thread keeps the watch alive until it has returned.
        thread_ = std::thread([self = shared_from_this()] { self->run(); });
    }

    void stop() {
        const std::uint64_t one = 1;
        // Wakes a poll that has no timeout. Nothing reads the counter back, so the eventfd stays
        // readable and later polls see the stop too. A second stop finds the thread no longer
        // joinable and returns.
        if (stop_ >= 0) (void)!::write(stop_, &one, sizeof one);
        if (!thread_.joinable()) return;
        // Stopped by its own listener: the thread ends once that call returns.
        if (thread_.get_id() == std::this_thread::get_id())
            thread_.detach();
        else
            thread_.join();
    }

  private:
    void run() {
        for (const std::string& name : tree_.hidrawNames()) {
            if (isStopped()) return;
            if (auto node = tree_.node(name)) tell(ledger_.listed(std::move(*node)));
        }
        // Without a monitor there is nothing to wait for: the thread ends after the listing.
        if (monitor_ == nullptr) return;
        const int source = udev_monitor_get_fd(monitor_);
        while (!isStopped()) {
            pollfd fds[2] = {{.fd = source, .events = POLLIN, .revents = 0},
                             {.fd = stop_, .events = POLLIN, .revents = 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            // The stop is looked at before the monitor, so events still queued when it comes are
            // dropped.
            if ((fds[1].revents & POLLIN) != 0) return;
            if ((fds[0].revents & POLLIN) == 0) continue;
            udev_device* device = udev_monitor_receive_device(monitor_);
            if (device == nullptr) continue;
            handle(device);
            udev_device_unref(device);
        }
    }

    bool isStopped() const {
        pollfd fd{.fd = stop_, .events = POLLIN, .revents = 0};
        return ::poll(&fd, 1, 0) > 0;
    }

    void handle(udev_device* device) {
        const char* action = udev_device_get_action(device);
        const char* sysname = udev_device_get_sysname(device);
        const char* devpath = udev_device_get_devpath(device);
        if (action == nullptr || sysname == nullptr || devpath == nullptr) return;
        const std::string name = sysname;
        if (!sysfs::isHidrawName(name)) return;
        // A removed node's folder may already be gone from sysfs, so the id comes from the event's
        // own path, while an added node is read from the tree through the callback.
        const auto id = HidrawLedger::registryIDOfPath(devpath);
        const std::string_view what = action;
        if (what == "add")
            tell(ledger_.added(name, id, [&](const std::string& n) { return tree_.node(n); }));
        else if (what == "remove")
            tell(ledger_.removed(name, id));
    }

    // The listener hears nothing once the watch is stopped, from its own call too.
    void tell(const std::vector<HidNodeEvent>& events) {
        for (const HidNodeEvent& event : events)
            if (!isStopped()) listener_(event);
    }

    const SysfsTree tree_;
    HidBackend::Listener listener_;
    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    int stop_ = -1;
    std::thread thread_;
    HidrawLedger ledger_;
};

}  // namespace

LinuxHidBackend::LinuxHidBackend() : LinuxHidBackend(Paths{}) {}

// tree_ is built from paths_, which works because paths_ is declared before it in the class.
LinuxHidBackend::LinuxHidBackend(Paths paths, std::shared_ptr<HidrawSyscalls> syscalls)
    : paths_(std::move(paths)), tree_(paths_.sysfs), syscalls_(std::move(syscalls)) {}

// A node that goes between the listing and its reading gives none and is left out.
std::vector<HidNode> LinuxHidBackend::nodes() {
    std::vector<HidNode> nodes;
    for (const std::string& name : tree_.hidrawNames())
        if (auto node = tree_.node(name)) nodes.push_back(std::move(*node));
    return nodes;
}

std::vector<HidNode> LinuxHidBackend::briefNodes() {
    std::vector<HidNode> nodes;
    for (const std::string& name : tree_.hidrawNames())
        if (auto node = tree_.briefNode(name)) nodes.push_back(std::move(*node));
    return nodes;
}

std::unique_ptr<HidSubscription> LinuxHidBackend::watch(Listener listener) {
    auto watch = std::make_shared<Watch>(tree_, std::move(listener));
    // The flag is exchanged just when subscribing failed, so one backend logs this once. The
    // thread starts either way, since the present nodes must still be reported.
    if (!watch->subscribe(paths_.events) && !toldUnwatched_.exchange(true))
        Log("hid").error(
            "cannot watch the HID nodes (\"{}\" events): only the nodes present now are seen",
            paths_.events);
    watch->start();
    return std::make_unique<HidSubscription>([watch] { watch->stop(); });
}

std::vector<int> LinuxHidBackend::batteryLevels(const HidNode& node) {
    return tree_.batteryLevels(node.name, node.properties.registryID);
}

// The name becomes part of a path, so anything but "hidraw" and digits is refused before the file
// is touched.
bool LinuxHidBackend::canOpen(const HidNode& node) {
    if (!sysfs::isHidrawName(node.name)) return false;
    return ::access((paths_.devices / node.name).c_str(), R_OK | W_OK) == 0;
}

AnyResult<std::unique_ptr<HidConnection>> LinuxHidBackend::open(const HidNode& node) {
    if (!sysfs::isHidrawName(node.name)) return HIDError::notFound().unexpected();
    // The name may have passed to another device since the node arrived.
    if (tree_.registryID(node.name) != node.properties.registryID)
        return HIDError::openFailed(ENODEV).unexpected();
    auto connection = HidrawConnection::open(syscalls_, paths_.devices / node.name);
    if (!connection) return std::unexpected(connection.error());
    return std::unique_ptr<HidConnection>(std::move(*connection));
}

}  // namespace cobaltine

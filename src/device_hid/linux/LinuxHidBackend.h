#pragma once
// LinuxHidBackend: the hidraw nodes of the running system. Nodes are listed from sysfs
// class/hidraw and watched with a udev monitor on subsystem "hidraw"; each node's properties are
// read from sysfs when it arrives, its battery afresh when asked. Paths are configurable so that
// tests run against a fake sysfs tree and a machine without udev (the kernel bench) listens to
// the kernel's own events.
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "device_hid/HidBackend.h"
#include "device_hid/linux/HidrawSyscalls.h"
#include "device_hid/linux/SysfsTree.h"

namespace cobaltine {

class LinuxHidBackend final : public HidBackend {
  public:
    struct Paths {
        std::filesystem::path sysfs = "/sys";
        std::filesystem::path devices = "/dev";  // where the hidraw nodes are
        // "udev": events after udev has made the node; "kernel": the kernel's own, for a system
        // without udev (devtmpfs makes the node).
        std::string events = "udev";
    };

    LinuxHidBackend();
    explicit LinuxHidBackend(Paths paths,
                             std::shared_ptr<HidrawSyscalls> syscalls = HidrawSyscalls::system());

    [[nodiscard]] std::vector<HidNode> nodes() override;
    [[nodiscard]] std::vector<HidNode> briefNodes() override;
    // Subscribes to the events before listing, so a node that comes or goes meanwhile is neither
    // lost nor reported twice. Listener calls run on a thread of the subscription's own; if the
    // monitor cannot be made, the present nodes are reported and nothing after, and the first
    // such watch logs it.
    [[nodiscard]] std::unique_ptr<HidSubscription> watch(Listener listener) override;
    [[nodiscard]] std::vector<int> batteryLevels(const HidNode& node) override;
    // access(2) on the node's file: root is never refused, whatever the file's mode.
    [[nodiscard]] bool canOpen(const HidNode& node) override;
    [[nodiscard]] AnyResult<std::unique_ptr<HidConnection>> open(const HidNode& node) override;

  private:
    Paths paths_;
    SysfsTree tree_;
    std::shared_ptr<HidrawSyscalls> syscalls_;
    std::atomic<bool> toldUnwatched_{false};  // a failed subscription was logged
};

}  // namespace cobaltine

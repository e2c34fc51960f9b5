#pragma once
// SysfsTree: the sysfs hierarchy below a root that tests replace with a fake tree in the same
// layout. Reads are bounded; only the links the kernel makes for this purpose (a class entry's
// `device`) are followed, and never out of the root.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device_hid/HidNode.h"

namespace cobaltine {

class SysfsTree {
  public:
    // One evdev node of a HID device: its name ("event3") and its input device's ("input7"). The
    // kernel numbers each input device it makes afresh, never twice, so an input device made again
    // (the HID driver bound again) has another input name, also where its node gets the same name.
    struct EventNode {
        std::string name;
        std::string input;

        friend bool operator==(const EventNode&, const EventNode&) = default;
    };

    // No attribute this reads is longer: a report descriptor is at most 4096 bytes.
    static constexpr std::size_t readLimit = 4096;

    explicit SysfsTree(std::filesystem::path root);

    [[nodiscard]] const std::filesystem::path& root() const { return root_; }

    // The names in class/hidraw, in node-number order.
    [[nodiscard]] std::vector<std::string> hidrawNames() const;
    // The node `name` with its properties; none when it is not there (or gone mid-read) or its
    // HID device cannot be told.
    [[nodiscard]] std::optional<HidNode> node(std::string_view name) const;
    // The node `name` with its registry id, vendor and product id only, read from its HID
    // device's name and uevent; none when node() would give none.
    [[nodiscard]] std::optional<HidNode> briefNode(std::string_view name) const;
    // The registry id the node `name` has now, if it is there.
    [[nodiscard]] std::optional<std::uint64_t> registryID(std::string_view name) const;
    // Every `capacity` of a power_supply entry below the node's HID device, in name order; empty
    // when the node is gone or now belongs to another HID device than `registryID`.
    [[nodiscard]] std::vector<int> batteryLevels(std::string_view name,
                                                 std::uint64_t registryID) const;
    // The evdev nodes ("event3", ...) the kernel made for the node's HID device, in number
    // order; empty when the node is gone or now belongs to another HID device than `registryID`.
    [[nodiscard]] std::vector<std::string> eventNames(std::string_view name,
                                                      std::uint64_t registryID) const;
    // The same nodes with their input devices, in node number order.
    [[nodiscard]] std::vector<EventNode> eventNodes(std::string_view name,
                                                    std::uint64_t registryID) const;

    // The first `readLimit` bytes of a regular file, without following a link; none when absent.
    [[nodiscard]] static std::optional<std::string> read(const std::filesystem::path& file);

  private:
    // The HID device directory of node `name`, resolved inside the root.
    [[nodiscard]] std::optional<std::filesystem::path> hidDevice(std::string_view name) const;

    // Strictly below the root (canonical paths).
    [[nodiscard]] bool isInside(const std::filesystem::path& path) const;

    std::filesystem::path root_;      // as given
    std::filesystem::path resolved_;  // canonical, for the containment check
};

}  // namespace cobaltine

#include "device_hid/linux/EvdevKeyMapping.h"

#include <fcntl.h>

#include <algorithm>
#include <set>

#include "device_hid/HIDProperties.h"
#include "device_hid/linux/HidKeyCodes.h"

namespace cobaltine {

namespace {

constexpr HIDUsage keyboardUsage{0x01, 0x06};

// The nodes opened for one call, closed when it ends.
class OpenNodes {
  public:
    explicit OpenNodes(EvdevSyscalls& syscalls) : syscalls_(syscalls) {}
    ~OpenNodes() {
        for (const auto& fds : keyboards_)
            for (const int fd : fds)
                syscalls_.close(fd);
    }
    OpenNodes(const OpenNodes&) = delete;
    OpenNodes& operator=(const OpenNodes&) = delete;

    // Opens every node of one keyboard; false when one does not open.
    bool open(const std::vector<std::string>& paths) {
        std::vector<int>& fds = keyboards_.emplace_back();
        for (const std::string& path : paths) {
            const int fd = syscalls_.open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
            if (fd < 0) return false;
            fds.push_back(fd);
        }
        return !fds.empty();
    }
    [[nodiscard]] const std::vector<int>& operator[](std::size_t keyboard) const {
        return keyboards_[keyboard];
    }

  private:
    EvdevSyscalls& syscalls_;
    std::vector<std::vector<int>> keyboards_;
};

}  // namespace

EvdevKeyMapping::EvdevKeyMapping(SysfsTree tree, std::filesystem::path inputFolder,
                                 std::shared_ptr<EvdevSyscalls> syscalls)
    : tree_(std::move(tree)),
      inputFolder_(std::move(inputFolder)),
      syscalls_(std::move(syscalls)) {}

std::vector<EventNodes> EvdevKeyMapping::keyboards(const DeviceCandidate& candidate) const {
    std::vector<EventNodes> all;
    for (EventNodes& device : EventNodes::of(tree_, candidate.vendorID, candidate.productID)) {
        const auto usages = HIDProperties::usagePairs(device.hid);
        if (std::find(usages.begin(), usages.end(), keyboardUsage) != usages.end())
            all.push_back(std::move(device));
    }
    std::vector<EventNodes> located;
    for (const EventNodes& device : all)
        if (device.hid.properties.location == candidate.location) located.push_back(device);
    return located.empty() ? all : located;
}

bool EvdevKeyMapping::change(const std::vector<int>& nodes, const Keymap& keymap, const Codes& from,
                             const Codes& to) const {
    std::set<std::uint32_t> scancodes;
    for (const auto& [scancode, code] : from)
        scancodes.insert(scancode);
    for (const auto& [scancode, code] : to)
        scancodes.insert(scancode);
    for (const std::uint32_t scancode : scancodes) {
        const auto wanted = to.find(scancode);
        const std::uint32_t code =
            wanted != to.end() ? wanted->second : keymap.originals.at(scancode);
        for (const int fd : nodes)
            if (syscalls_->setKeyCode(fd, scancode, code) < 0) return false;
    }
    return true;
}

bool EvdevKeyMapping::apply(const std::vector<KeyRemap>& remaps, const DeviceCandidate& candidate) {
    // The new mapping; a remap the kernel cannot carry refuses before anything is written.
    Codes wanted;
    for (const KeyRemap& remap : remaps) {
        const std::uint64_t page = remap.source >> 32;
        const std::uint64_t usage = remap.source & 0xFFFF'FFFF;
        const auto code = HidKeyCodes::keyCode(remap.destination);
        if (page > 0xFFFF || usage > 0xFFFF || !code) return false;
        wanted[static_cast<std::uint32_t>(page << 16 | usage)] = *code;
    }

    const std::vector<EventNodes> found = keyboards(candidate);
    if (found.empty()) return false;
    OpenNodes nodes(*syscalls_);
    std::vector<Keymap> keymaps;
    for (const EventNodes& keyboard : found) {
        if (!nodes.open(keyboard.paths(inputFolder_))) return false;
        const auto known = keymaps_.find(keyboard.hid.properties.registryID);
        keymaps.push_back(known != keymaps_.end() ? known->second : Keymap{});
    }

    // The codes of the scancodes not changed yet are their originals: all of them are read
    // before anything is written, so a key a keyboard lacks changes nothing.
    for (std::size_t k = 0; k < found.size(); ++k)
        for (const auto& [scancode, code] : wanted) {
            if (keymaps[k].originals.contains(scancode)) continue;
            const long original = syscalls_->keyCode(nodes[k].front(), scancode);
            if (original < 0) return false;
            keymaps[k].originals[scancode] = static_cast<std::uint32_t>(original);
        }

    for (std::size_t k = 0; k < found.size(); ++k) {
        if (change(nodes[k], keymaps[k], keymaps[k].applied, wanted)) continue;
        // Put back what this call changed, the refusing keyboard included, so that a refusal
        // leaves every keyboard as it was.
        for (std::size_t back = 0; back <= k; ++back)
            (void)change(nodes[back], keymaps[back], wanted, keymaps[back].applied);
        return false;
    }

    for (std::size_t k = 0; k < found.size(); ++k) {
        const std::uint64_t id = found[k].hid.properties.registryID;
        if (wanted.empty()) {
            keymaps_.erase(id);
        } else {
            keymaps[k].applied = wanted;
            keymaps_[id] = std::move(keymaps[k]);
        }
    }
    return true;
}

}  // namespace cobaltine

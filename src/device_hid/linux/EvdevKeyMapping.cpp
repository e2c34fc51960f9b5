#include "device_hid/linux/EvdevKeyMapping.h"

#include <fcntl.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>

#include "device_hid/HIDProperties.h"
#include "device_hid/linux/HidKeyCodes.h"

namespace cobaltine {

namespace {

constexpr HIDUsage keyboardUsage{0x01, 0x06};

using Codes = std::map<std::uint32_t, std::uint32_t>;  // scancode -> key code

std::uint32_t scancodeOf(std::uint64_t usage) {
    return static_cast<std::uint32_t>((usage >> 32) << 16 | (usage & 0xFFFF));
}

// The scancode of every usage that has a key code, with that code.
const Codes& defaults() {
    static const Codes codes = [] {
        Codes all;
        for (const auto& [usage, code] : HidKeyCodes::all())
            all[scancodeOf(usage)] = code;
        return all;
    }();
    return codes;
}

// The key codes a remap can set: a scancode holding another was not changed here.
const std::set<std::uint32_t>& settable() {
    static const std::set<std::uint32_t> codes = [] {
        std::set<std::uint32_t> all;
        for (const auto& [usage, code] : HidKeyCodes::all())
            all.insert(code);
        return all;
    }();
    return codes;
}

// Sets every scancode to its code through every node; false at the first refusal.
bool set(EvdevSyscalls& syscalls, const std::vector<int>& nodes, const Codes& codes) {
    for (const auto& [scancode, code] : codes)
        for (const int fd : nodes)
            if (syscalls.setKeyCode(fd, scancode, code) < 0) return false;
    return true;
}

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

// Writes `wanted` over the default codes to every keyboard found, as apply() says.
SystemKeyMapping::Answer write(EvdevSyscalls& syscalls, const std::filesystem::path& inputFolder,
                               const Codes& wanted, const std::vector<EventNodes>& found) {
    using Answer = SystemKeyMapping::Answer;
    OpenNodes nodes(syscalls);
    for (const EventNodes& keyboard : found)
        if (!nodes.open(keyboard.paths(inputFolder))) return Answer::refused;

    // What each keyboard holds now of what this call changes, all read before anything is
    // written, so a remapped key that a keyboard lacks changes nothing.
    std::vector<Codes> before(found.size());
    std::vector<Codes> changes(found.size());
    for (std::size_t k = 0; k < found.size(); ++k)
        for (const auto& [scancode, standard] : defaults()) {
            const long now = syscalls.keyCode(nodes[k].front(), scancode);
            const auto remap = wanted.find(scancode);
            const bool isRemapped = remap != wanted.end();
            if (now < 0) {
                if (isRemapped) return Answer::refused;
                continue;  // a key this keyboard lacks
            }
            const auto code = static_cast<std::uint32_t>(now);
            const std::uint32_t target = isRemapped ? remap->second : standard;
            if (code == target || (!isRemapped && !settable().contains(code))) continue;
            before[k][scancode] = code;
            changes[k][scancode] = target;
        }

    // Each node keeps its own key state. A code down that is also sent by another key is waited
    // for as well: which key holds it cannot be told.
    for (std::size_t k = 0; k < found.size(); ++k) {
        if (changes[k].empty()) continue;
        for (const int fd : nodes[k]) {
            EvdevSyscalls::KeyState down{};
            if (syscalls.keyState(fd, down) < 0) return Answer::refused;
            for (const auto& [scancode, code] : before[k])
                if (EvdevSyscalls::isDown(down, code)) return Answer::keyHeld;
        }
    }

    for (std::size_t k = 0; k < found.size(); ++k) {
        if (set(syscalls, nodes[k], changes[k])) continue;
        // Put back what this call changed, the refusing keyboard included, so that a refusal
        // leaves every keyboard as it was.
        for (std::size_t back = 0; back <= k; ++back)
            (void)set(syscalls, nodes[back], before[back]);
        return Answer::refused;
    }
    return Answer::taken;
}

}  // namespace

EvdevKeyMapping::EvdevKeyMapping(SysfsTree tree, std::filesystem::path inputFolder,
                                 std::shared_ptr<EvdevSyscalls> syscalls)
    : tree_(std::move(tree)),
      inputFolder_(std::move(inputFolder)),
      syscalls_(std::move(syscalls)) {}

std::vector<EventNodes> EvdevKeyMapping::keyboards(const DeviceCandidate& candidate) const {
    std::vector<EventNodes> found;
    for (EventNodes& device :
         EventNodes::of(tree_, candidate.vendorID, candidate.productID, candidate.location)) {
        const auto usages = HIDProperties::usagePairs(device.hid);
        if (!device.events.empty() &&
            std::find(usages.begin(), usages.end(), keyboardUsage) != usages.end())
            found.push_back(std::move(device));
    }
    return found;
}

SystemKeyMapping::Answer EvdevKeyMapping::apply(const std::vector<KeyRemap>& remaps,
                                                const DeviceCandidate& candidate) {
    // The new mapping. A remap the kernel cannot carry refuses before anything is written, and so
    // does one whose source has no default code, which could not be put back later.
    Codes wanted;
    for (const KeyRemap& remap : remaps) {
        const auto code = HidKeyCodes::keyCode(remap.destination);
        if (!code || !HidKeyCodes::keyCode(remap.source)) return Answer::refused;
        wanted[scancodeOf(remap.source)] = *code;
    }

    const std::vector<EventNodes> found = keyboards(candidate);
    if (found.empty()) return Answer::absent;
    const Answer answer = write(*syscalls_, inputFolder_, wanted, found);
    // A node that went while the call ran refuses it; when the whole unit went, its keymaps went
    // with it and nothing is left mapped.
    if (answer == Answer::refused && keyboards(candidate).empty()) return Answer::absent;
    return answer;
}

}  // namespace cobaltine

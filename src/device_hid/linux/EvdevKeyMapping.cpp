#include "device_hid/linux/EvdevKeyMapping.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>
#include <tuple>
#include <utility>

#include "device_hid/HIDProperties.h"
#include "device_hid/linux/CheckedOpen.h"
#include "device_hid/linux/HidKeyCodes.h"
#include "runtime/Log.h"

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

using Answer = SystemKeyMapping::Answer;

// One keyboard HID device of a call: its nodes that are still there, which share its keymap.
struct Keyboard {
    std::vector<int> fds;
    Codes before;   // what the call changes, as the keymap held it
    Codes changes;  // what the call sets
    std::set<std::uint32_t> written;  // the scancodes a node took a new code for

    // A node whose call answered that it is no more leaves the call; the others go on.
    void drop(int fd) { std::erase(fds, fd); }
};

// The descriptors opened for one call, closed when it ends.
class OpenNodes {
  public:
    OpenNodes(EvdevSyscalls& syscalls, std::map<std::string, int> fds)
        : syscalls_(syscalls), fds_(std::move(fds)) {}
    ~OpenNodes() {
        for (const auto& [name, fd] : fds_)
            syscalls_.close(fd);
    }
    OpenNodes(const OpenNodes&) = delete;
    OpenNodes& operator=(const OpenNodes&) = delete;

    // The descriptor of the node `name`, if it opened as the unit's.
    [[nodiscard]] std::optional<int> operator[](const std::string& name) const {
        const auto fd = fds_.find(name);
        return fd == fds_.end() ? std::nullopt : std::optional<int>(fd->second);
    }

  private:
    EvdevSyscalls& syscalls_;
    std::map<std::string, int> fds_;
};

// The code `scancode` sends now, read through the keyboard's first node that is still there.
long keyCode(EvdevSyscalls& syscalls, Keyboard& keyboard, std::uint32_t scancode) {
    while (!keyboard.fds.empty()) {
        const long code = syscalls.keyCode(keyboard.fds.front(), scancode);
        if (!CheckedOpen::isGone(static_cast<int>(-code))) return code;
        keyboard.drop(keyboard.fds.front());
    }
    return -ENODEV;
}

// Logs the system's refusal of a call on a keyboard node, with its cause.
void logRefusal(std::string_view call, long result) {
    Log("remapper")
        .error("the system refused {} of a keyboard's input node: {}", call,
               std::generic_category().message(static_cast<int>(-result)));
}

// Sets each scancode the call changes to its new code through every node still there, in order;
// false at the first refusal of a node that is there, which ends the writes.
bool change(EvdevSyscalls& syscalls, Keyboard& keyboard) {
    for (const auto& [scancode, code] : keyboard.changes)
        for (const int fd : std::vector<int>(keyboard.fds)) {
            const long result = syscalls.setKeyCode(fd, scancode, code);
            if (CheckedOpen::isGone(static_cast<int>(-result))) {
                keyboard.drop(fd);
            } else if (result < 0) {
                logRefusal("a key code write", result);
                return false;
            } else {
                keyboard.written.insert(scancode);
            }
        }
    return true;
}

// Puts back the code as found of each scancode a node took a new code for, through every node
// still there (they share the keymap, but each announces its own keys), going on past a refusal
// so that as much as can be is put back; false when a node that is there refused one.
bool putBack(EvdevSyscalls& syscalls, Keyboard& keyboard) {
    bool isWhole = true;
    for (const std::uint32_t scancode : keyboard.written)
        for (const int fd : std::vector<int>(keyboard.fds)) {
            const long result = syscalls.setKeyCode(fd, scancode, keyboard.before.at(scancode));
            if (CheckedOpen::isGone(static_cast<int>(-result))) {
                keyboard.drop(fd);
            } else if (result < 0) {
                logRefusal("putting back a key code", result);
                isWhole = false;
            }
        }
    return isWhole;
}

// The names of the keyboards' nodes.
std::set<std::string> namesOf(const std::vector<EventNodes>& keyboards) {
    std::set<std::string> names;
    for (const EventNodes& keyboard : keyboards)
        names.insert(keyboard.events.begin(), keyboard.events.end());
    return names;
}

// Writes `wanted` over the default codes to every keyboard found that is still there, as apply()
// says; `look` gives the unit's keyboards now.
Answer write(EvdevSyscalls& syscalls, const std::filesystem::path& inputFolder, const Codes& wanted,
             const std::vector<EventNodes>& found,
             const std::function<std::vector<EventNodes>()>& look) {
    const std::set<std::string> names = namesOf(found);
    CheckedOpen opening =
        CheckedOpen::of(syscalls, inputFolder, names, [&look] { return namesOf(look()); });
    const OpenNodes open(syscalls, std::move(opening.opened));
    if (!opening.failed.empty()) {
        logRefusal("the open", -opening.failed.begin()->second);
        return Answer::refused;
    }
    std::vector<Keyboard> keyboards;
    for (const EventNodes& device : found) {
        Keyboard& keyboard = keyboards.emplace_back();
        for (const std::string& event : device.events)
            if (const auto fd = open[event]) keyboard.fds.push_back(*fd);
    }
    const auto isGone = [](const Keyboard& keyboard) { return keyboard.fds.empty(); };

    // What each keyboard holds now of what this call changes, all read before anything is
    // written, so a remapped key that a keyboard lacks changes nothing.
    for (Keyboard& keyboard : keyboards)
        for (const auto& [scancode, standard] : defaults()) {
            const long now = keyCode(syscalls, keyboard, scancode);
            if (isGone(keyboard)) break;
            const auto remap = wanted.find(scancode);
            const bool isRemapped = remap != wanted.end();
            if (now < 0) {
                // Only "no such key" tells a key this keyboard lacks; any other error is the
                // system refusing a node that is there, which may hold the code to put back.
                if (isRemapped || now != -EINVAL) {
                    logRefusal("a keymap read", now);
                    return Answer::refused;
                }
                continue;
            }
            const auto code = static_cast<std::uint32_t>(now);
            const std::uint32_t target = isRemapped ? remap->second : standard;
            if (code == target || (!isRemapped && !settable().contains(code))) continue;
            keyboard.before[scancode] = code;
            keyboard.changes[scancode] = target;
        }

    // Each node keeps its own key state. A code down that is also sent by another key is waited
    // for as well: which key holds it cannot be told.
    for (Keyboard& keyboard : keyboards) {
        if (keyboard.changes.empty()) continue;
        for (const int fd : std::vector<int>(keyboard.fds)) {
            EvdevSyscalls::KeyState down{};
            const long read = syscalls.keyState(fd, down);
            if (CheckedOpen::isGone(static_cast<int>(-read))) {
                keyboard.drop(fd);
                continue;
            }
            if (read < 0) {
                logRefusal("a key state read", read);
                return Answer::refused;
            }
            for (const auto& [scancode, code] : keyboard.before)
                if (EvdevSyscalls::isDown(down, code)) return Answer::keyHeld;
        }
    }

    for (std::size_t k = 0; k < keyboards.size(); ++k) {
        if (change(syscalls, keyboards[k])) continue;
        // Put back what this call changed on the nodes still there, the refusing keyboard's
        // included, so that a refusal leaves every keyboard there as it was. One that went took
        // its keymap along. Each keyboard is put back whatever another refused.
        bool isWhole = true;
        for (std::size_t back = 0; back <= k; ++back)
            isWhole = putBack(syscalls, keyboards[back]) && isWhole;
        return isWhole ? Answer::refused : Answer::leftChanged;
    }
    return std::all_of(keyboards.begin(), keyboards.end(), isGone) ? Answer::absent : Answer::taken;
}

// Whether `now` lists a node that `before` did not: one made since, perhaps at a name reused, or
// an input device made again at the same name, which has a fresh keymap.
bool hasNewNode(const std::vector<EventNodes>& now, const std::vector<EventNodes>& before) {
    using Node = std::tuple<std::uint64_t, std::string, std::string>;  // HID device, name, input
    const auto nodesOf = [](const std::vector<EventNodes>& devices) {
        std::set<Node> nodes;
        for (const EventNodes& device : devices)
            for (const auto& [event, input] : device.inputs)
                nodes.emplace(device.hid.properties.registryID, event, input);
        return nodes;
    };
    const std::set<Node> known = nodesOf(before);
    return std::ranges::any_of(nodesOf(now),
                               [&](const Node& node) { return !known.contains(node); });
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
    const Answer answer = write(*syscalls_, inputFolder_, wanted, found,
                                [this, &candidate] { return keyboards(candidate); });
    // Looked at once more after the last call on a node: a node that came meanwhile was not
    // written. The nodes opened are those the first look found, each opened after it: an input
    // device made again since, before its open or after, shows another input device now than
    // then. A unit none of whose nodes was there at the call's last calls on them went with its
    // keymaps, and nothing is left mapped. One not found now whose nodes were there may have
    // left since, or the look failed with it there, still carrying what it carried: unsure.
    const std::vector<EventNodes> now = keyboards(candidate);
    if (now.empty()) return answer == Answer::absent ? Answer::absent : Answer::changed;
    if ((answer == Answer::taken || answer == Answer::absent) && hasNewNode(now, found))
        return Answer::changed;
    return answer;
}

}  // namespace cobaltine

#pragma once
// EvdevKeyMapping: the system key mapping on Linux. The kernel keeps one keymap per HID device,
// from scancode (HID page << 16 | usage) to key code; a remap sets the scancode of its source to
// the key code of its destination (EVIOCSKEYCODE_V2) through every evdev node of each keyboard
// HID device of the candidate, since each node announces only its own keys.
//
// The first change of a scancode saves the code it had (EVIOCGKEYCODE_V2); every apply puts back
// what earlier applies changed and sets the new list, and an empty list only puts back. A
// keyboard that refuses makes the call put back every keyboard it changed, so false always means
// that nothing changed. Called from the main executor only.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>

#include "device_hid/SystemKeyMapping.h"
#include "device_hid/linux/EvdevSyscalls.h"
#include "device_hid/linux/EventNodes.h"
#include "device_hid/linux/SysfsTree.h"

namespace cobaltine {

class EvdevKeyMapping final : public SystemKeyMapping {
  public:
    explicit EvdevKeyMapping(SysfsTree tree, std::filesystem::path inputFolder = "/dev/input",
                             std::shared_ptr<EvdevSyscalls> syscalls = EvdevSyscalls::system());

    [[nodiscard]] bool apply(const std::vector<KeyRemap>& remaps,
                             const DeviceCandidate& candidate) override;

  private:
    using Codes = std::map<std::uint32_t, std::uint32_t>;  // scancode -> key code

    // What this program changed on one HID device's keymap.
    struct Keymap {
        Codes originals;  // the code each touched scancode had before its first change
        Codes applied;    // the mapping in force now
    };

    // The keyboard HID devices of the candidate: those at its location, else all of them.
    [[nodiscard]] std::vector<EventNodes> keyboards(const DeviceCandidate& candidate) const;
    // Sets every scancode of `from` and `to` through every node: to its code in `to`, else to
    // its original. False at the first refusal.
    [[nodiscard]] bool change(const std::vector<int>& nodes, const Keymap& keymap,
                              const Codes& from, const Codes& to) const;

    SysfsTree tree_;
    std::filesystem::path inputFolder_;
    std::shared_ptr<EvdevSyscalls> syscalls_;
    std::map<std::uint64_t, Keymap> keymaps_;  // by the HID device's registry id
};

}  // namespace cobaltine

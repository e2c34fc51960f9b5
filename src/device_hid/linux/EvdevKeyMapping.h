#pragma once
// EvdevKeyMapping: the system key mapping on Linux. The kernel keeps one keymap per HID device,
// from scancode (HID page << 16 | usage) to key code; a remap sets the scancode of its source to
// the key code of its destination (EVIOCSKEYCODE_V2) through every evdev node of each keyboard
// HID device of the candidate, since each node announces only its own keys. The candidate's unit
// is the one at its location: with the unit gone, nothing is written, not even to another unit
// of its model, and the call answers `absent`. Every node opened is checked to be still the
// unit's once open (CheckedOpen): a name another unit's node took meanwhile gets no write. A node
// whose call answers that it is no more (ENODEV, ENOENT: it left, or the kernel takes it down
// while the tree still lists it) leaves the call, which goes on with the others; only when none
// is left does it answer `absent`. The tree is looked at once more after the last call on a
// node: a keyboard node of the unit made meanwhile was not written, and the call answers
// `changed`. A node is known by its input device, not its name alone: an input device made again
// at the same name (its HID driver bound again) comes with a fresh keymap, and is such a node.
//
// Every apply leaves each keyboard's keymap as the list says over the default codes of the
// usages (HidKeyCodes): a scancode outside the list that holds a code a remap could have set is
// put back to its default. So a new list replaces the last one, and the empty list clears any
// earlier mapping, also one an earlier run left when it ended without clearing. A code no remap
// sets (one the kernel gave a key outside the tables) is left alone. The keymaps are read before
// anything is written, and a node that is there and refuses makes the call put back what it
// wrote on the nodes still there, so a refusal means that nothing changed; where a node refuses
// that too, the rest is put back all the same and the call answers `leftChanged`. Each refusal is
// logged with its cause; a signal interrupting a call is none (EvdevSyscalls makes it again).
// The unit not found by the look after the last call, though its nodes were there at it, may
// have left or be there unlooked-at: the call answers `changed`. A read of a scancode
// is skipped as a key the keyboard lacks only where the kernel answers so (EINVAL): a read it
// refuses otherwise may hide a code to put back, and refuses the call. Nothing is written
// while a code that the call replaces is down on a node of its keyboard (EVIOCGKEY): the key's
// release would send the new code, which the kernel drops, and leave the old one down. Keeps no
// state between calls. Called from the main executor only.
#include <filesystem>
#include <memory>
#include <vector>

#include "device_hid/SystemKeyMapping.h"
#include "device_hid/linux/EvdevSyscalls.h"
#include "device_hid/linux/EventNodes.h"
#include "device_hid/linux/SysfsTree.h"

namespace cobaltine {

class EvdevKeyMapping final : public SystemKeyMapping {
  public:
    explicit EvdevKeyMapping(SysfsTree tree, std::filesystem::path inputFolder = "/dev/input",
                             std::shared_ptr<EvdevSyscalls> syscalls = EvdevSyscalls::system());

    [[nodiscard]] Answer apply(const std::vector<KeyRemap>& remaps,
                               const DeviceCandidate& candidate) override;

  private:
    // The keyboard HID devices of the candidate that have event nodes: those at its location
    // only. Another unit of the model is another keyboard, with a keymap of its own that may
    // carry another program's mapping: when the candidate's unit is not there, none. A HID
    // device the kernel made no input device for has no keymap to set.
    [[nodiscard]] std::vector<EventNodes> keyboards(const DeviceCandidate& candidate) const;

    SysfsTree tree_;
    std::filesystem::path inputFolder_;
    std::shared_ptr<EvdevSyscalls> syscalls_;
};

}  // namespace cobaltine

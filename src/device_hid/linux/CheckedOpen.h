#pragma once
// CheckedOpen: evdev nodes of one unit opened and checked to be the unit's once open. A node that
// ends between a look at the device tree and its open leaves its name to the next node the kernel
// makes, perhaps another unit's: what opened is the unit's only if a look after the open still
// finds its name among the unit's nodes. A node that is no longer the unit's is closed again and
// counts as gone, as does one whose open answers that it is no more (ENODEV, ENOENT).
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "device_hid/linux/EvdevSyscalls.h"

namespace cobaltine {

struct CheckedOpen {
    std::map<std::string, int> opened;  // name ("event3") -> descriptor, each the unit's
    std::map<std::string, int> failed;  // name -> errno, of a node the unit still has that refused
    // The unit's node names as the look after the opens found them; none when nothing opened or
    // refused, so no look was made.
    std::optional<std::set<std::string>> listed;

    // Opens the nodes `names` below `inputFolder`, read-only and non-blocking; `look` gives the
    // names of the unit's nodes now.
    [[nodiscard]] static CheckedOpen of(EvdevSyscalls& syscalls,
                                        const std::filesystem::path& inputFolder,
                                        const std::set<std::string>& names,
                                        const std::function<std::set<std::string>()>& look);

    // Whether a call's error says that its node is no more: the kernel takes it down (ENODEV), or
    // its path went with it (ENOENT).
    [[nodiscard]] static bool isGone(int error) { return error == ENODEV || error == ENOENT; }
};

}  // namespace cobaltine

/*
 * Opens every name first and looks only once afterwards, so that one look vouches for all the
 * descriptors together. The caller owns those left in `opened` and must close them.
 */
#include "device_hid/linux/CheckedOpen.h"

#include <fcntl.h>

namespace cobaltine {

CheckedOpen CheckedOpen::of(EvdevSyscalls& syscalls, const std::filesystem::path& inputFolder,
                            const std::set<std::string>& names,
                            const std::function<std::set<std::string>()>& look) {
    CheckedOpen checked;
    std::map<std::string, int> failed;
    for (const std::string& name : names) {
        // The answer is a descriptor or a negated errno, hence the sign change before it is tested
        // or kept.
        const int fd = syscalls.open(inputFolder / name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0)
            checked.opened.emplace(name, fd);
        else if (!isGone(-fd))
            failed.emplace(name, -fd);
    }
    if (checked.opened.empty() && failed.empty()) return checked;
    checked.listed = look();
    // erase() gives the next node, so only the kept branch advances; the close comes first because
    // the entry holds the descriptor.
    for (auto node = checked.opened.begin(); node != checked.opened.end();) {
        if (checked.listed->contains(node->first)) {
            ++node;
            continue;
        }
        syscalls.close(node->second);
        node = checked.opened.erase(node);
    }
    // A refusal by a node that went since is no refusal of the unit's.
    for (const auto& [name, error] : failed)
        if (checked.listed->contains(name)) checked.failed.emplace(name, error);
    return checked;
}

}  // namespace cobaltine

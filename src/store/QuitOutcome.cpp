/*
 * Words each thing left open at quit as a log sentence chosen by its kind, and leaves the list
 * itself unchanged.
 */
#include "store/QuitOutcome.h"

#include <fmt/format.h>

namespace cobaltine {

std::vector<std::string> QuitOutcome::lines() const {
    std::vector<std::string> said;
    for (const Open& item : open) {
        // There is no default: a new kind without its own case would silently add no line.
        switch (item.kind) {
            case Open::Kind::leaving:
                said.push_back(
                    fmt::format("quit: {} had not left its temporary mode", item.device));
                break;
            case Open::Kind::writing:
                // Key "dpi" on device "m1" gives: quit: the write of "dpi" to m1 had not ended.
                said.push_back(fmt::format("quit: the write of \"{}\" to {} had not ended",
                                           item.key, item.device));
                break;
            case Open::Kind::queued:
                said.push_back(fmt::format("quit: the write of \"{}\" to {} was not made", item.key,
                                           item.device));
                break;
        }
    }
    return said;
}

}  // namespace cobaltine

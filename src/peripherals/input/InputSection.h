#pragma once
// InputSection: one section of the editor's list of slots: the entries of one group, or (group
// none) of the slots that belong to no group.
#include <optional>
#include <vector>

#include "peripherals/input/InputEntry.h"
#include "peripherals/input/InputGroup.h"

namespace cobaltine {

struct InputSection {
    std::optional<InputGroup::Name> group;
    std::vector<InputEntry> entries;

    friend bool operator==(const InputSection&, const InputSection&) = default;
};

}  // namespace cobaltine

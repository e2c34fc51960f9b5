/*
 * Combines records of proven actions and answers from the result which actions are allowed and
 * where that was learnt. Joining copies everything up front, so allows looks only at the record's
 * own actions and kinds and never walks the parts.
 */
#include "peripherals/input/ProvenActions.h"

#include <algorithm>

namespace cobaltine {

ProvenActions ProvenActions::joining(const std::vector<ProvenActions>& records) {
    ProvenActions joined;
    for (const ProvenActions& record : records) {
        joined.actions.insert(joined.actions.end(), record.actions.begin(), record.actions.end());
        joined.kinds.insert(record.kinds.begin(), record.kinds.end());
        // Parts are always direct records, however deeply the joins were nested.
        if (record.parts.empty())
            joined.parts.push_back(record);
        else
            joined.parts.insert(joined.parts.end(), record.parts.begin(), record.parts.end());
    }
    return joined;
}

std::vector<Provenance> ProvenActions::sources() const {
    // A direct record answers alone; a joined one asks its parts in turn, and a join of no records
    // gives an empty list.
    if (own) return {*own};
    std::vector<Provenance> result;
    for (const ProvenActions& part : parts) {
        const std::vector<Provenance> theirs = part.sources();
        result.insert(result.end(), theirs.begin(), theirs.end());
    }
    return result;
}

bool ProvenActions::allows(const InputAction& action) const {
    return kinds.contains(action.kind()) ||
           std::find(actions.begin(), actions.end(), action) != actions.end();
}

}  // namespace cobaltine

#pragma once
// ProvenActions: the input actions a model has been seen to keep, each record with where that was
// learnt. Drivers build one from their own tables, cut the layout they report down to it
// (InputLayout::offering) and admit single writes by it (InputLayout::planned).
#include <optional>
#include <set>
#include <vector>

#include "peripherals/contract/Provenance.h"
#include "peripherals/input/InputAction.h"

namespace cobaltine {

struct ProvenActions {
    // A record made directly, from one source.
    ProvenActions(std::vector<InputAction> actions, std::set<InputAction::Kind> kinds,
                  Provenance source)
        : actions(std::move(actions)), kinds(std::move(kinds)), own(std::move(source)) {}

    // Joins records in the order given: their actions concatenated (duplicates kept), the union
    // of their kinds, and as parts the direct records they were made of. The result has no
    // source of its own.
    [[nodiscard]] static ProvenActions joining(const std::vector<ProvenActions>& records);

    std::vector<InputAction> actions;   // individual actions proven
    std::set<InputAction::Kind> kinds;  // kinds proven as a whole
    std::vector<ProvenActions> parts;   // the direct records this one was joined from
    std::optional<Provenance> own;      // the source of a direct record

    // The own source alone when there is one, else the sources of the parts in order.
    [[nodiscard]] std::vector<Provenance> sources() const;
    // The action's kind is proven, or the action itself (parameters included).
    [[nodiscard]] bool allows(const InputAction& action) const;

    friend bool operator==(const ProvenActions&, const ProvenActions&) = default;

  private:
    ProvenActions() = default;
};

}  // namespace cobaltine

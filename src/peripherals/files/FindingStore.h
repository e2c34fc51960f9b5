#pragma once
// FindingStore: where the findings of each model are kept. No operation fails visibly.
#include "peripherals/contract/ModelKey.h"
#include "peripherals/policies/Findings.h"

namespace cobaltine {

class FindingStore {
  public:
    virtual ~FindingStore() = default;

    // The stored findings, empty when there are none.
    [[nodiscard]] virtual Findings findings(const ModelKey& key) const = 0;
    // True when stored.
    [[nodiscard]] virtual bool save(const Findings& findings, const ModelKey& key) = 0;
    // True when removed, or when there was nothing to remove.
    [[nodiscard]] virtual bool forget(const ModelKey& key) = 0;
};

// The model's findings, moving findings saved before the key carried a connection over to the
// key with the connection.
[[nodiscard]] Findings adopted(FindingStore& store, const ModelKey& key);

}  // namespace cobaltine

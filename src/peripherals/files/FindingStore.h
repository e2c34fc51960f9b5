#pragma once
// FindingStore: where the findings of each model are kept. Nothing it stores is lost silently: a
// file that cannot be used is kept aside and told as a fault, and a save that fails says why.
#include <expected>

#include "peripherals/contract/ModelKey.h"
#include "peripherals/files/FileFault.h"
#include "peripherals/files/FindingsReading.h"
#include "peripherals/policies/Findings.h"

namespace cobaltine {

class FindingStore {
  public:
    virtual ~FindingStore() = default;

    // The stored findings, empty when there are none. Stored findings that cannot be used read
    // as empty findings with their fault, kept aside first, so that the findings saved next do
    // not replace them.
    [[nodiscard]] virtual FindingsReading read(const ModelKey& key) = 0;
    // Stored, or the fault that kept them from being stored.
    [[nodiscard]] virtual std::expected<void, FileFault> save(const Findings& findings,
                                                              const ModelKey& key) = 0;
    // True when removed, or when there was nothing to remove.
    [[nodiscard]] virtual bool forget(const ModelKey& key) = 0;

    // The findings read(), without the fault.
    [[nodiscard]] Findings findings(const ModelKey& key) { return read(key).findings; }
};

// The model's findings, moving findings saved before the key carried a connection over to the
// key with the connection. The fault is the first of the files read.
[[nodiscard]] FindingsReading adopted(FindingStore& store, const ModelKey& key);

}  // namespace cobaltine

#include "peripherals/files/FindingStore.h"

namespace cobaltine {

FindingsReading adopted(FindingStore& store, const ModelKey& key) {
    FindingsReading current = store.read(key);
    if (current.findings != Findings() || !key.connection || !key.hasFirmware()) return current;
    const ModelKey old(key.product, key.firmware, std::nullopt);
    FindingsReading earlier = store.read(old);
    if (!current.fault) current.fault = earlier.fault;
    if (earlier.findings == Findings()) return current;
    if (!store.save(earlier.findings, key)) return current;
    if (store.findings(key) != earlier.findings) return current;
    // The old file only goes once the new one is known to hold the same findings.
    (void)store.forget(old);
    current.findings = std::move(earlier.findings);
    return current;
}

}  // namespace cobaltine

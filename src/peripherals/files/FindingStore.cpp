#include "peripherals/files/FindingStore.h"

namespace cobaltine {

Findings adopted(FindingStore& store, const ModelKey& key) {
    Findings current = store.findings(key);
    if (current != Findings() || !key.connection || !key.hasFirmware()) return current;
    const ModelKey old(key.product, key.firmware, std::nullopt);
    Findings earlier = store.findings(old);
    if (earlier == Findings()) return current;
    if (!store.save(earlier, key)) return current;
    if (store.findings(key) != earlier) return current;
    // The old file only goes once the new one is known to hold the same findings.
    (void)store.forget(old);
    return earlier;
}

}  // namespace cobaltine

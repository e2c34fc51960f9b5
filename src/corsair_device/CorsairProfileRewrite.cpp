// The rewrite of values in the active stored profile's properties file, committed as one
// journaled file change.
#include "corsair_device/CorsairPeripheral.h"

namespace cobaltine::corsair {

Status CorsairPeripheral::rewriteProperties(const std::map<std::uint16_t, std::uint32_t>& values) {
    auto copied = copies();
    if (!copied) return fail(copied.error());
    if (!*copied || !(*copied)->stored.propertiesFile) return fail(PeripheralError::notSupported);
    const Copies unit = std::move(**copied);
    const std::uint16_t id = *unit.stored.propertiesFile;
    const Namer name = namer(unit.originals, unit.product, unit.stored.index, unit.stored);
    forget();
    auto written = link_->files<bool>([&](BragiLink::Files& files) -> Result<bool> {
        auto bytes = files.read(id);
        if (!bytes) return fail(bytes.error());
        auto rewritten = BragiProfile::propertiesIn(values, *bytes);
        if (!rewritten) return fail(PeripheralError::invalidValue);
        Tree tree(files);
        const Change change{.id = id,
                            .region = name(id),
                            .wanted = std::move(*rewritten),
                            .kind = BragiProfile::Kind::properties,
                            .isNew = false,
                            .restores = false,
                            .releasing = Change::Release::reference()};
        if (auto committed = commit({change}, tree, unit.originals, files); !committed)
            return fail(committed.error());
        return true;
    });
    if (!written) return fail(written.error());
    return ok();
}

}  // namespace cobaltine::corsair

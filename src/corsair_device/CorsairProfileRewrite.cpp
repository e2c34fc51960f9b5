// The rewrite of values in the active stored profile's properties file, committed as one
// journaled file change, with the stage the profile starts from where that changes too.
#include "corsair_device/CorsairPeripheral.h"
#include "corsair_device/CorsairPropertyStep.h"

namespace cobaltine::corsair {

Status CorsairPeripheral::rewriteProperties(const std::map<std::uint16_t, std::uint32_t>& values,
                                            int position,
                                            const std::optional<Bragi::Change>& then) {
    auto copied = copiesOf(position);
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
        auto steps = CorsairPeripheral::steps({change}, tree, files);
        if (!steps) return fail(steps.error());
        // The stage is the write's last step: its journal lives until it is done, and
        // recovery ends the stage on the side it ends the file on.
        if (then) {
            const std::uint32_t stage = then->number();
            auto last = stage <= 0xFF ? CorsairPropertyStep::step(
                                            CorsairPropertyStep::region(then->property()),
                                            Bytes{static_cast<std::uint8_t>(stage)}, files)
                                      : std::nullopt;
            if (!last) return fail(PeripheralError::invalidValue);
            steps->push_back(std::move(*last));
        }
        if (steps->empty()) return true;
        if (auto committed = PersistentStore(unit.originals).transaction(*steps); !committed)
            return fail(committed.error());
        return true;
    });
    if (!written) return fail(written.error());
    return ok();
}

}  // namespace cobaltine::corsair

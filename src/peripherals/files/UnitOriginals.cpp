#include "peripherals/files/UnitOriginals.h"

#include <fmt/format.h>

namespace cobaltine {

UnitOriginals::UnitOriginals(std::shared_ptr<OriginalStore> store, std::string_view family,
                             UnitKey unit, std::vector<std::string> formerly)
    : store_(std::move(store)),
      prefix_(fmt::format("{}-{}-", family, unit.text())),
      formerly_(std::move(formerly)),
      unit_(std::move(unit)) {}

std::optional<Bytes> UnitOriginals::original(std::string_view name) const {
    if (!store_) return std::nullopt;
    if (auto bytes = store_->original(prefix_ + std::string(name))) return bytes;
    for (const std::string& former : formerly_)
        if (auto bytes = store_->original(former + std::string(name))) return bytes;
    return std::nullopt;
}

bool UnitOriginals::keep(ByteView bytes, std::string_view name) {
    if (!store_) return false;
    if (const auto existing = original(name)) return existing->size() == bytes.size();
    return store_->keep(bytes, prefix_ + std::string(name));
}

std::optional<Bytes> UnitOriginals::journal(std::string_view name) const {
    if (!store_) return std::nullopt;
    return store_->journal(prefix_ + std::string(name));
}

bool UnitOriginals::setJournal(std::optional<ByteView> bytes, std::string_view name) {
    if (!store_) return false;
    return store_->setJournal(bytes, prefix_ + std::string(name));
}

}  // namespace cobaltine

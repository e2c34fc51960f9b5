#pragma once
// MemoryOriginals: an OriginalStore that keeps originals and journals in memory, by full name,
// for fuzz targets that run a driver's journaled writes without a disk.
#include <map>
#include <optional>
#include <string>

#include "peripherals/files/OriginalStore.h"

namespace cobaltine {

class MemoryOriginals final : public OriginalStore {
  public:
    bool keep(ByteView bytes, std::string_view name) override {
        originals_.try_emplace(std::string(name), bytes.begin(), bytes.end());
        return true;
    }
    std::optional<Bytes> original(std::string_view name) const override {
        const auto found = originals_.find(std::string(name));
        if (found == originals_.end()) return std::nullopt;
        return found->second;
    }
    std::optional<Bytes> journal(std::string_view name) const override {
        const auto found = journals_.find(std::string(name));
        if (found == journals_.end()) return std::nullopt;
        return found->second;
    }
    bool setJournal(std::optional<ByteView> bytes, std::string_view name) override {
        if (bytes)
            journals_[std::string(name)] = Bytes(bytes->begin(), bytes->end());
        else
            journals_.erase(std::string(name));
        return true;
    }

  private:
    std::map<std::string, Bytes> originals_;
    std::map<std::string, Bytes> journals_;
};

}  // namespace cobaltine

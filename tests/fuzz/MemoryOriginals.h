#pragma once
// MemoryOriginals: originals and journals kept in memory for the fuzz targets. An original is kept
// once; keeping it again succeeds when the sizes agree, as with the files.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "peripherals/files/OriginalStore.h"

namespace cobaltine::fuzzing {

class MemoryOriginals final : public OriginalStore {
  public:
    bool keep(ByteView bytes, std::string_view name) override {
        const auto [item, added] =
            originals_.try_emplace(std::string(name), bytes.begin(), bytes.end());
        return added || item->second.size() == bytes.size();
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

}  // namespace cobaltine::fuzzing

/*
 * Implements the store on one map keyed by name, so originals and journals share their names and
 * the last write under a name is what either lookup returns.
 */
#pragma once
// Originals and journals in memory, for tests about counts and recoveries rather than files.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "peripherals/files/OriginalStore.h"

namespace cobaltine::testing {

class MemoryOriginals : public OriginalStore {
  public:
    bool keep(ByteView bytes, std::string_view name) override {
        // emplace leaves an existing entry untouched and reports false, so the first bytes kept
        // under a name stay and a second keep() fails.
        return files.emplace(std::string(name), Bytes(bytes.begin(), bytes.end())).second;
    }
    std::optional<Bytes> original(std::string_view name) const override {
        const auto found = files.find(std::string(name));
        if (found == files.end()) return std::nullopt;
        return found->second;
    }
    std::optional<Bytes> journal(std::string_view name) const override { return original(name); }
    bool setJournal(std::optional<ByteView> bytes, std::string_view name) override {
        // Unlike keep(), this replaces what is there. No bytes means removal, which succeeds even
        // if the name is unknown.
        if (bytes)
            files[std::string(name)] = Bytes(bytes->begin(), bytes->end());
        else
            files.erase(std::string(name));
        return true;
    }
    // Public, so that a test can inspect or prepare the contents directly.
    std::map<std::string, Bytes> files;
};

}  // namespace cobaltine::testing

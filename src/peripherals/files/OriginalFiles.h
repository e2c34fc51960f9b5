#pragma once
// OriginalFiles: the OriginalStore in one flat folder. Originals are written once and never
// replaced or deleted; journal-like files ("journal", "made") are replaced whole or removed.
#include <cstddef>
#include <filesystem>

#include "peripherals/files/Folder.h"
#include "peripherals/files/OriginalStore.h"

namespace cobaltine {

class OriginalFiles : public OriginalStore {
  public:
    // The largest original or journal stored.
    static constexpr std::size_t maximumSize = Folder::maximumSize;

    explicit OriginalFiles(std::filesystem::path directory) : directory(std::move(directory)) {}

    std::filesystem::path directory;

    [[nodiscard]] bool keep(ByteView bytes, std::string_view name) override;
    [[nodiscard]] std::optional<Bytes> original(std::string_view name) const override;
    [[nodiscard]] std::optional<Bytes> journal(std::string_view name) const override;
    [[nodiscard]] bool setJournal(std::optional<ByteView> bytes, std::string_view name) override;
    // The folder's entries read once; none where the folder cannot be read. No folder yet: none
    // kept.
    [[nodiscard]] std::optional<std::set<std::string>> namesStarting(
        std::string_view start) const override;

    // The names accepted: parts split at "." are each non-empty and made only of ASCII letters,
    // digits and "-" ("journal.12" passes; "", ".a", "a.", "a..b", "a/b", "a b" do not).
    [[nodiscard]] static bool isAcceptedName(std::string_view name);
};

}  // namespace cobaltine

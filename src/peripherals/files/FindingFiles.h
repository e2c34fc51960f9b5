#pragma once
// FindingFiles: the FindingStore in the program's folder, one JSON file per model named
// "discovery-" + model key text + ".json". A missing file reads as empty findings; one that cannot
// be read or decoded reads as empty findings too, and is renamed to its name + ".bad" (numbered
// when that is taken) at once, before anything could be saved in its place.
#include <filesystem>
#include <string>

#include "peripherals/files/FindingStore.h"

namespace cobaltine {

class FindingFiles : public FindingStore {
  public:
    explicit FindingFiles(std::filesystem::path directory) : directory(std::move(directory)) {}

    std::filesystem::path directory;

    [[nodiscard]] FindingsReading read(const ModelKey& key) override;
    [[nodiscard]] std::expected<void, FileFault> save(const Findings& findings,
                                                      const ModelKey& key) override;
    [[nodiscard]] bool forget(const ModelKey& key) override;

    [[nodiscard]] static std::string fileName(const ModelKey& key);
    // The name an unusable file of `name` is kept under (numbered when taken).
    [[nodiscard]] static std::string asideName(const std::string& name) { return name + ".bad"; }
};

}  // namespace cobaltine

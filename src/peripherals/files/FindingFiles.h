#pragma once
// FindingFiles: the FindingStore in the program's folder, one JSON file per model named
// "discovery-" + model key text + ".json". A missing or unreadable file reads as empty findings.
#include <filesystem>
#include <string>

#include "peripherals/files/FindingStore.h"

namespace cobaltine {

class FindingFiles : public FindingStore {
  public:
    explicit FindingFiles(std::filesystem::path directory) : directory(std::move(directory)) {}

    std::filesystem::path directory;

    [[nodiscard]] Findings findings(const ModelKey& key) const override;
    [[nodiscard]] bool save(const Findings& findings, const ModelKey& key) override;
    [[nodiscard]] bool forget(const ModelKey& key) override;

    [[nodiscard]] static std::string fileName(const ModelKey& key);
};

}  // namespace cobaltine

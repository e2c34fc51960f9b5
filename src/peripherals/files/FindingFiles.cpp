#include "peripherals/files/FindingFiles.h"

#include <string_view>

#include "peripherals/files/Folder.h"

namespace cobaltine {

std::string FindingFiles::fileName(const ModelKey& key) {
    return "discovery-" + key.text() + ".json";
}

Findings FindingFiles::findings(const ModelKey& key) const {
    const std::string name = fileName(key);
    if (!isStoreName(name)) return {};
    const auto folder = Folder::open(directory);
    if (!folder) return {};
    const auto bytes = folder->read(name);
    if (!bytes) return {};
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    return Findings::fromJSON(text).value_or(Findings());
}

bool FindingFiles::save(const Findings& findings, const ModelKey& key) {
    const std::string name = fileName(key);
    if (!isStoreName(name)) return false;
    const auto folder = Folder::make(directory);
    if (!folder) return false;
    const std::string text = findings.json();
    const ByteView bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return folder->replace(name, bytes, true);
}

bool FindingFiles::forget(const ModelKey& key) {
    const std::string name = fileName(key);
    if (!isStoreName(name)) return false;
    const auto folder = Folder::open(directory);
    if (!folder) {
        std::error_code error;
        return std::filesystem::symlink_status(directory, error).type() ==
               std::filesystem::file_type::not_found;
    }
    return !folder->contains(name) || folder->remove(name);
}

}  // namespace cobaltine

/*
 * Stores each model's findings as one JSON file and keeps a file it cannot decode from being
 * overwritten. Reading and saving both judge an existing file through storedFindings and move an
 * unusable one to its aside name. A read then reports the fault with empty findings, while a save
 * goes on only if that move worked. Forgetting deletes the file without decoding it.
 */
#include "peripherals/files/FindingFiles.h"

#include <string_view>

#include "peripherals/files/Folder.h"

namespace cobaltine {
namespace {

// The findings in the file under the name, or why there are none to use.
std::expected<Findings, FileError> storedFindings(const Folder& folder, const std::string& name) {
    const auto bytes = folder.read(name);
    if (!bytes) return std::unexpected(bytes.error());
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    auto findings = Findings::fromJSON(text);
    if (!findings) return std::unexpected(FileError::malformed);
    return std::move(*findings);
}

}  // namespace

std::string FindingFiles::fileName(const ModelKey& key) {
    return "discovery-" + key.text() + ".json";
}

FindingsReading FindingFiles::read(const ModelKey& key) {
    const std::string name = fileName(key);
    if (!isStoreName(name)) return {};
    const auto folder = Folder::open(directory);
    if (!folder || !folder->contains(name)) return {};
    auto findings = storedFindings(*folder, name);
    if (findings) return {std::move(*findings), std::nullopt};
    // When the rename fails, keptAs stays empty and the unusable file still has its name, so a
    // later save has to try the move again.
    return {Findings(), FileFault{directory / name, findings.error(),
                                  folder->keepAside(name, asideName(name))}};
}

std::expected<void, FileFault> FindingFiles::save(const Findings& findings, const ModelKey& key) {
    const std::string name = fileName(key);
    // Built before any step that can fail, so every early return below reports the same path and
    // error.
    const FileFault unsaved{directory / name, FileError::unwritable, std::nullopt};
    if (!isStoreName(name)) return std::unexpected(unsaved);
    const auto folder = Folder::make(directory);
    if (!folder) return std::unexpected(unsaved);
    // A file that could not be kept aside when it was read is never replaced.
    if (folder->contains(name) && !storedFindings(*folder, name) &&
        !folder->keepAside(name, asideName(name)))
        return std::unexpected(unsaved);
    const std::string text = findings.json();
    const ByteView bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (!folder->replace(name, bytes, true)) return std::unexpected(unsaved);
    return {};
}

bool FindingFiles::forget(const ModelKey& key) {
    const std::string name = fileName(key);
    if (!isStoreName(name)) return false;
    const auto folder = Folder::open(directory);
    if (!folder) {
        std::error_code error;
        // Opening also fails for a link or a folder without access, so only a directory that does
        // not exist counts as nothing to remove. Because symlink_status does not follow a final
        // link, a dangling one gives false.
        return std::filesystem::symlink_status(directory, error).type() ==
               std::filesystem::file_type::not_found;
    }
    return !folder->contains(name) || folder->remove(name);
}

}  // namespace cobaltine

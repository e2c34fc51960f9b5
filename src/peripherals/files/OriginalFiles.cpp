#include "peripherals/files/OriginalFiles.h"

#include <algorithm>

namespace cobaltine {
namespace {

bool sameBytes(const Bytes& a, ByteView b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace

bool OriginalFiles::isAcceptedName(std::string_view name) {
    if (name.empty() || name.size() > 255) return false;
    bool partIsEmpty = true;
    for (const char c : name) {
        if (c == '.') {
            if (partIsEmpty) return false;
            partIsEmpty = true;
            continue;
        }
        const bool allowed =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        if (!allowed) return false;
        partIsEmpty = false;
    }
    return !partIsEmpty && isStoreName(name);
}

bool OriginalFiles::keep(ByteView bytes, std::string_view name) {
    if (!isAcceptedName(name)) return false;
    if (bytes.empty() || bytes.size() > maximumSize) return false;
    const auto sizeMatches = [&] {
        const auto stored = original(name);
        return stored && stored->size() == bytes.size();
    };
    // Whatever has the name already (even a folder or a link) is never written over. Only its
    // size is compared: the original is what the device held first, not what it holds now.
    if (const auto folder = Folder::open(directory); folder && folder->contains(name))
        return sizeMatches();
    const auto folder = Folder::make(directory);
    if (!folder) return false;
    // A file that does not read back as the bytes must not stay as the original: a later keep
    // of the same size would trust it, and a restore would write it to the device.
    const auto readsBack = [&] {
        const auto stored = original(name);
        return stored && sameBytes(*stored, bytes);
    };
    switch (folder->create(name, bytes, readsBack)) {
        case Folder::Creation::created:
            return true;
        case Folder::Creation::existed:
            // Another writer got there first; judge its file as any existing one.
            return sizeMatches();
        case Folder::Creation::failed:
            return false;
    }
    return false;
}

std::optional<Bytes> OriginalFiles::original(std::string_view name) const {
    if (!isAcceptedName(name)) return std::nullopt;
    const auto folder = Folder::open(directory);
    if (!folder) return std::nullopt;
    const auto status = folder->status(name);
    if (!status || !S_ISREG(status->st_mode) || status->st_size < 1 ||
        static_cast<std::size_t>(status->st_size) > maximumSize)
        return std::nullopt;
    auto bytes = folder->read(name);
    if (!bytes || bytes->size() != static_cast<std::size_t>(status->st_size)) return std::nullopt;
    return std::move(*bytes);
}

std::optional<std::set<std::string>> OriginalFiles::namesStarting(std::string_view start) const {
    std::error_code error;
    std::filesystem::directory_iterator entries(directory, error);
    if (error) {
        if (std::filesystem::symlink_status(directory, error).type() ==
            std::filesystem::file_type::not_found)
            return std::set<std::string>{};
        return std::nullopt;
    }
    std::set<std::string> names;
    for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        if (error) return std::nullopt;
        std::string name = entries->path().filename().string();
        if (name.starts_with(start) && isAcceptedName(name)) names.insert(std::move(name));
    }
    if (error) return std::nullopt;
    return names;
}

std::optional<Bytes> OriginalFiles::journal(std::string_view name) const {
    return original(name);
}

bool OriginalFiles::setJournal(std::optional<ByteView> bytes, std::string_view name) {
    if (!isAcceptedName(name)) return false;
    if (!bytes) {
        if (const auto folder = Folder::open(directory)) return folder->remove(name);
        // No folder, no journal; but a folder that exists and cannot be opened may hold one.
        std::error_code error;
        return std::filesystem::symlink_status(directory, error).type() ==
               std::filesystem::file_type::not_found;
    }
    if (bytes->empty() || bytes->size() > maximumSize) return false;
    const auto folder = Folder::make(directory);
    if (!folder || !folder->replace(name, *bytes, true)) return false;
    const auto stored = original(name);
    return stored && sameBytes(*stored, *bytes);
}

}  // namespace cobaltine

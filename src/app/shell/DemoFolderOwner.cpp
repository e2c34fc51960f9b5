#include "app/shell/DemoFolderOwner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "peripherals/files/Folder.h"

namespace cobaltine {
namespace {

// The subfolders a demo folder holds (the devices' originals and confirmations), each only
// files.
constexpr std::array<std::string_view, 2> subfolders{"originals", "confirmations"};

bool isDemoName(std::string_view name) {
    if (!name.starts_with(DemoFolderOwner::prefix)) return false;
    const std::string_view rest = name.substr(DemoFolderOwner::prefix.size());
    if (rest.size() != 6) return false;
    for (const char c : rest)
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) return false;
    return true;
}

// A folder of this user under the name, itself no link.
bool isOwnFolder(const Folder& parent, std::string_view name) {
    const auto status = parent.status(name);
    return status && S_ISDIR(status->st_mode) && status->st_uid == ::geteuid();
}

// The names in a folder, none of them followed; empty when it cannot be listed.
std::vector<std::string> namesIn(const std::filesystem::path& path) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(path, error), end; !error && it != end;
         it.increment(error))
        names.push_back(it->path().filename().string());
    return names;
}

// Removes the files and links directly in the folder, then the folder; a folder inside it, or
// anything else that cannot be removed, leaves it standing. True when it is gone.
bool removeFlat(const std::filesystem::path& path) {
    const auto folder = Folder::open(path);
    if (!folder) return false;
    for (const std::string& entry : namesIn(path)) {
        const auto status = folder->status(entry);
        if (status && S_ISDIR(status->st_mode)) continue;
        (void)folder->remove(entry);
    }
    // rmdir removes no folder that still holds anything, and follows no link.
    return ::rmdir(path.c_str()) == 0;
}

bool removeDemoFolder(const std::filesystem::path& path) {
    const auto folder = Folder::open(path);
    if (!folder) return false;
    // The owner file goes last: a folder left standing is judged again at the next start.
    for (const std::string_view sub : subfolders)
        if (folder->contains(sub) && !(isOwnFolder(*folder, sub) && removeFlat(path / sub)))
            return false;
    return removeFlat(path);
}

}  // namespace

std::optional<std::string> DemoFolderOwner::of(long pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::stringstream content;
    content << file.rdbuf();
    const std::string stat = content.str();
    // The command's name, in parentheses, may hold blanks: the fields count from after it. The
    // start time is field 22, the 20th after the name.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    for (int i = 0; i < 20; ++i)
        if (!(fields >> field)) return std::nullopt;
    return std::to_string(pid) + " " + field;
}

std::optional<std::string> DemoFolderOwner::self() {
    return of(static_cast<long>(::getpid()));
}

bool DemoFolderOwner::mark(const std::filesystem::path& folder) {
    const auto owner = self();
    const auto open = Folder::open(folder);
    if (!owner || !open) return false;
    const std::string text = *owner + "\n";
    return open->replace(ownerFile,
                         ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                         true);
}

int DemoFolderOwner::removeAbandoned(const std::filesystem::path& temporaryRoot) {
    // Without a start time of its own, this system tells no process apart from one that took
    // over its id: nothing is judged abandoned.
    if (!self()) return 0;
    const auto root = Folder::open(temporaryRoot, Folder::Links::follow);
    if (!root) return 0;
    int removed = 0;
    for (const std::string& name : namesIn(temporaryRoot)) {
        if (!isDemoName(name) || !isOwnFolder(*root, name)) continue;
        const std::filesystem::path path = temporaryRoot / name;
        const auto folder = Folder::open(path);
        if (!folder) continue;
        const auto bytes = folder->read(ownerFile);
        if (!bytes) continue;
        std::string text(bytes->begin(), bytes->end());
        if (!text.empty() && text.back() == '\n') text.pop_back();
        long pid = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
        if (error != std::errc() || end == text.data() || pid <= 0 || *end != ' ') continue;
        if (of(pid) == text) continue;  // its run goes on
        removed += removeDemoFolder(path) ? 1 : 0;
    }
    return removed;
}

}  // namespace cobaltine

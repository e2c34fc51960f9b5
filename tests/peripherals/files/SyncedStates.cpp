/*
 * Keeps a history of what the disk must hold after each folder sync, and works out from it what a
 * power cut could leave. The constructor publishes the recorder in a process-wide pointer; the
 * fsync at the end of the file calls notice(), which finds the synced folder's place in the
 * watched path, and take() adds a step to the history. possible() then combines each step's kept
 * state with the changes seen up to the next one, or up to the disk as it is when called.
 */
#include "tests/peripherals/files/SyncedStates.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <stdexcept>
#include <utility>

#include "tests/peripherals/TemporaryFolder.h"

namespace cobaltine::testing {
namespace {

// The recorder alive now, if any; tests run one at a time, so there is at most one.
std::atomic<SyncedStates*> liveSyncedStates{nullptr};

// More changes than this between two syncs make too many states to try each.
constexpr std::size_t mostChangesBetweenSyncs = 16;

}  // namespace

SyncedStates::SyncedStates(std::filesystem::path folder,
                           std::function<bool(std::string_view)> watches)
    : folders_{std::filesystem::absolute(folder)}, watches_(std::move(watches)) {
    // Parents go in at the front until one exists: for /t/a/b with only /t there, folders_ becomes
    // {/t, /t/a, /t/a/b}. The has_relative_path() test ends the loop at the root.
    std::error_code error;
    while (!std::filesystem::exists(folders_.front(), error) &&
           folders_.front().has_relative_path())
        folders_.insert(folders_.begin(), folders_.front().parent_path());
    // What is there at the start counts as kept, so syncs_ and synced_ are never empty and take()
    // may use back().
    const Disk first = now();
    syncs_.push_back({first, first});
    synced_.push_back(shown(first));
    // Published last, since a notice() may call take(), which needs the first entries.
    liveSyncedStates.store(this);
}

SyncedStates::~SyncedStates() { liveSyncedStates.store(nullptr); }

void SyncedStates::notice(int descriptor) {
    SyncedStates* recorder = liveSyncedStates.load();
    if (recorder == nullptr) return;
    struct stat synced {};
    // A sync of a regular file ends here; only folder syncs make a step.
    if (::fstat(descriptor, &synced) != 0 || !S_ISDIR(synced.st_mode)) return;
    for (std::size_t at = 0; at < recorder->folders_.size(); ++at) {
        struct stat watched {};
        // A descriptor carries no path, so device and inode identify the folder. One not made yet
        // fails stat and is passed over.
        if (::stat(recorder->folders_[at].c_str(), &watched) == 0 &&
            synced.st_dev == watched.st_dev && synced.st_ino == watched.st_ino) {
            recorder->take(at);
            return;
        }
    }
}

// Starts from the last kept state and replaces only the part this folder holds. With folders_ {r,
// r/a, r/a/b}, place 0 updates folders[0] (is r/a there), place 1 updates folders[1], and place 2
// the files.
void SyncedStates::take(std::size_t folder) {
    Sync sync{syncs_.back().kept, now()};
    // Syncing a folder keeps its own entries: the next folder's, or the watched folder's files.
    if (folder + 1 < folders_.size())
        sync.kept.folders[folder] = sync.now.folders[folder];
    else
        sync.kept.files = sync.now.files;
    // A step whose kept state is unchanged still counts if now differs, because possible() takes
    // now as the end of the previous step's changes.
    if (sync.kept == syncs_.back().kept && sync.now == syncs_.back().now) return;
    // Taken before sync is moved from.
    Files kept = shown(sync.kept);
    syncs_.push_back(std::move(sync));
    if (synced_.back() != kept) synced_.push_back(std::move(kept));
}

SyncedStates::Disk SyncedStates::now() const {
    Disk disk;
    std::error_code error;
    for (std::size_t at = 1; at < folders_.size(); ++at)
        disk.folders.push_back(std::filesystem::is_directory(
            std::filesystem::symlink_status(folders_[at], error)));
    disk.files = files();
    return disk;
}

SyncedStates::Files SyncedStates::files() const {
    Files found;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(folders_.back(), error)) {
        const std::string name = item.path().filename().string();
        if (item.symlink_status(error).type() == std::filesystem::file_type::regular &&
            watches_(name))
            found.emplace(name, readFile(item.path()));
    }
    return found;
}

SyncedStates::Files SyncedStates::shown(const Disk& disk) {
    return std::ranges::all_of(disk.folders, [](bool there) { return there; }) ? disk.files
                                                                               : Files{};
}

// Lists every subset of the changes in each step, so one new folder and two changed files give 8
// states. Equal states are not merged.
std::vector<SyncedStates::Files> SyncedStates::possible() const {
    std::vector<Files> states;
    for (std::size_t at = 0; at < syncs_.size(); ++at) {
        const Disk& from = syncs_[at].kept;
        const Disk to = at + 1 < syncs_.size() ? syncs_[at + 1].now : now();
        // The folders, by their place, and then the files, by name, that changed.
        std::vector<std::size_t> folders;
        for (std::size_t folder = 0; folder < from.folders.size(); ++folder)
            if (from.folders[folder] != to.folders[folder]) folders.push_back(folder);
        std::vector<std::string> files;
        for (const auto& [name, bytes] : from.files)
            if (const auto found = to.files.find(name);
                found == to.files.end() || found->second != bytes)
                files.push_back(name);
        for (const auto& [name, bytes] : to.files)
            if (!from.files.contains(name)) files.push_back(name);
        const std::size_t changes = folders.size() + files.size();
        // The limit of 16 means at most 65,536 states a step, and keeps the shift below in range.
        if (changes > mostChangesBetweenSyncs)
            throw std::length_error("too many changes between two syncs");
        // Low bits stand for folders, the rest for files: with one folder and files {x, y}, part 5
        // (binary 101) takes the folder and y.
        for (std::size_t part = 0; part < (std::size_t{1} << changes); ++part) {
            Disk state = from;
            for (std::size_t k = 0; k < changes; ++k) {
                if ((part >> k & 1) == 0) continue;
                if (k < folders.size()) {
                    state.folders[folders[k]] = to.folders[folders[k]];
                    continue;
                }
                const std::string& name = files[k - folders.size()];
                if (const auto found = to.files.find(name); found == to.files.end())
                    state.files.erase(name);
                else
                    state.files[name] = found->second;
            }
            states.push_back(shown(state));
        }
    }
    return states;
}

}  // namespace cobaltine::testing

// This program's fsync: the kernel syncs the descriptor, then a live recorder takes the state of
// its folder. The caller sees the kernel's result and errno.
extern "C" int fsync(int descriptor) {
    // Goes straight to the system call, as calling fsync here would call this function again.
    const auto result = static_cast<int>(::syscall(SYS_fsync, descriptor));
    // Saved because the stat calls and folder reads in notice() may overwrite errno.
    const int error = errno;
    cobaltine::testing::SyncedStates::notice(descriptor);
    errno = error;
    return result;
}

#include "tests/peripherals/files/SyncedStates.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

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
    : folder_(std::move(folder)), watches_(std::move(watches)) {
    synced_.push_back(files());
    liveSyncedStates.store(this);
}

SyncedStates::~SyncedStates() { liveSyncedStates.store(nullptr); }

void SyncedStates::notice(int descriptor) {
    SyncedStates* recorder = liveSyncedStates.load();
    if (recorder == nullptr) return;
    struct stat synced {};
    struct stat watched {};
    if (::fstat(descriptor, &synced) != 0 || !S_ISDIR(synced.st_mode) ||
        ::stat(recorder->folder_.c_str(), &watched) != 0 || synced.st_dev != watched.st_dev ||
        synced.st_ino != watched.st_ino)
        return;
    recorder->take(recorder->files());
}

void SyncedStates::take(Files state) {
    if (synced_.back() != state) synced_.push_back(std::move(state));
}

SyncedStates::Files SyncedStates::files() const {
    Files found;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(folder_, error)) {
        const std::string name = item.path().filename().string();
        if (item.symlink_status(error).type() == std::filesystem::file_type::regular &&
            watches_(name))
            found.emplace(name, readFile(item.path()));
    }
    return found;
}

std::vector<SyncedStates::Files> SyncedStates::possible() const {
    std::vector<Files> steps = synced_;
    steps.push_back(files());
    std::vector<Files> states;
    for (std::size_t at = 0; at + 1 < steps.size(); ++at) {
        const Files& from = steps[at];
        const Files& to = steps[at + 1];
        std::vector<std::string> changed;
        for (const auto& [name, bytes] : from)
            if (const auto found = to.find(name); found == to.end() || found->second != bytes)
                changed.push_back(name);
        for (const auto& [name, bytes] : to)
            if (!from.contains(name)) changed.push_back(name);
        if (changed.size() > mostChangesBetweenSyncs)
            throw std::length_error("too many changes between two syncs");
        for (std::size_t part = 0; part < (std::size_t{1} << changed.size()); ++part) {
            Files state = from;
            for (std::size_t k = 0; k < changed.size(); ++k) {
                if ((part >> k & 1) == 0) continue;
                if (const auto found = to.find(changed[k]); found == to.end())
                    state.erase(changed[k]);
                else
                    state[changed[k]] = found->second;
            }
            states.push_back(std::move(state));
        }
    }
    return states;
}

}  // namespace cobaltine::testing

// This program's fsync: the kernel syncs the descriptor, then a live recorder takes the state of
// its folder. The caller sees the kernel's result and errno.
extern "C" int fsync(int descriptor) {
    const auto result = static_cast<int>(::syscall(SYS_fsync, descriptor));
    const int error = errno;
    cobaltine::testing::SyncedStates::notice(descriptor);
    errno = error;
    return result;
}

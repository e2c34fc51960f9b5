#pragma once
// DemoFolderOwner: who made a demo folder, so that the folder of a run that ended without
// removing it (killed, or its machine halted) is removed at a later start. Each run writes its
// process id and the process's start time into its folder ("owner"); a later run removes the
// folders under the temporary folder that are demo folders by name, folders owned by this user
// and not links, whose owner file names a process that no longer runs (no such process, or another
// one started under the same id). A folder without an owner file may be one another run is just
// making: it stays, as does anything that is not laid out as a demo folder.
#include <filesystem>
#include <optional>
#include <string>

namespace cobaltine {

class DemoFolderOwner {
  public:
    // The name every demo folder begins with; QTemporaryDir adds six letters or digits.
    static constexpr std::string_view prefix = "cobaltine-demo-";
    static constexpr std::string_view ownerFile = "owner";

    // "PID START": this process's id and its start time, or none where the system does not
    // tell the start time (then no folder is ever judged abandoned).
    [[nodiscard]] static std::optional<std::string> self();
    // The same text for a running process, none when it does not run.
    [[nodiscard]] static std::optional<std::string> of(long pid);

    // Writes this process's owner file into the run's folder; false when it could not.
    [[nodiscard]] static bool mark(const std::filesystem::path& folder);
    // Removes every abandoned demo folder directly under `temporaryRoot` (see above); the number
    // removed.
    static int removeAbandoned(const std::filesystem::path& temporaryRoot);
};

}  // namespace cobaltine

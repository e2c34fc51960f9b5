#pragma once
// SyncedStates: the states a power cut may leave one folder in on a file system that keeps
// directory changes in any order until the folder is synced. While one is alive it takes the
// folder's files (those whose names it watches) at every fsync of the folder: the file system
// keeps at least that much from then on. A power cut between two syncs leaves the first state
// with any part of the changes made up to the second.
//
// This test program's fsync forwards to the kernel and then tells the live recorder, so what the
// code under test syncs, and when, is seen without tracing the process.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "peripherals/Bytes.h"

namespace cobaltine::testing {

class SyncedStates {
  public:
    using Files = std::map<std::string, Bytes>;

    // Starts recording the folder (it need not exist yet); its files now are the first state.
    SyncedStates(std::filesystem::path folder, std::function<bool(std::string_view)> watches);
    ~SyncedStates();
    SyncedStates(const SyncedStates&) = delete;
    SyncedStates& operator=(const SyncedStates&) = delete;

    // The first state and those taken at each sync since, a state equal to the one before left
    // out.
    [[nodiscard]] const std::vector<Files>& synced() const { return synced_; }
    // Every state a power cut since the start may leave: each synced state with any part of the
    // changes up to the next one, the last with any part of the changes up to the files now.
    [[nodiscard]] std::vector<Files> possible() const;

    // Called by this program's fsync once the kernel has synced the descriptor.
    static void notice(int descriptor);

  private:
    [[nodiscard]] Files files() const;
    void take(Files state);

    std::filesystem::path folder_;
    std::function<bool(std::string_view)> watches_;
    std::vector<Files> synced_;
};

}  // namespace cobaltine::testing

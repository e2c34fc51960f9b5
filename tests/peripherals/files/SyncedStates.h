#pragma once
// SyncedStates: the states a power cut may leave one folder in on a file system that keeps
// directory changes in any order until the folder that holds them is synced. While one is alive
// it takes the folder's files (those whose names it watches) at every fsync of the folder: the
// file system keeps at least that much from then on. A folder that is not there yet when the
// recording starts is watched with its parents up to the first one that is: each of them is kept
// only once the folder above it was synced after it was made, and a folder lost takes the files
// in it with it. A power cut between two syncs leaves the state of the first with any part of the
// changes made up to the second.
//
// This test program's fsync forwards to the kernel and then tells the live recorder, so what the
// code under test syncs, and when, is seen without tracing the process.
#include <cstddef>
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

    // The files the disk keeps for sure: first those at the start, then those after each sync,
    // a state equal to the one before left out. A folder not yet kept in its parent keeps none.
    [[nodiscard]] const std::vector<Files>& synced() const { return synced_; }
    // Every state a power cut since the start may leave: each synced state with any part of the
    // changes up to the next sync, the last with any part of the changes up to the files now.
    [[nodiscard]] std::vector<Files> possible() const;

    // Called by this program's fsync once the kernel has synced the descriptor.
    static void notice(int descriptor);

  private:
    // The folders watched (the first was there at the start) and the watched folder's files.
    struct Disk {
        // Whether each folder after the first is in the one before it.
        std::vector<bool> folders;
        Files files;
        bool operator==(const Disk&) const = default;
    };
    // A sync: what the disk keeps for sure from then on, and what the folders hold then.
    struct Sync {
        Disk kept;
        Disk now;
    };

    [[nodiscard]] Disk now() const;
    [[nodiscard]] Files files() const;
    // The files a disk shows: none when a folder on the way to them is not there.
    [[nodiscard]] static Files shown(const Disk& disk);
    void take(std::size_t folder);

    // From the first folder that was there at the start down to the watched one.
    std::vector<std::filesystem::path> folders_;
    std::function<bool(std::string_view)> watches_;
    std::vector<Sync> syncs_;
    std::vector<Files> synced_;
};

}  // namespace cobaltine::testing

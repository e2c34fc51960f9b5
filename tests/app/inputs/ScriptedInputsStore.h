#pragma once
// ScriptedInputsStore: an InputsStore whose every answer the test scripts. Each operation takes
// the next scripted answer of its queue (a default when the queue is empty) and records its call;
// one held open (`hold`) waits until the test releases it.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/inputs/InputsStore.h"
#include "runtime/Signal.h"

namespace cobaltine {

class ScriptedInputsStore final : public InputsStore {
  public:
    explicit ScriptedInputsStore(Executor& executor) : executor_(executor), gate_(executor) {}

    // What the next calls answer.
    std::optional<DeviceStore::Device> device;
    bool isArchive = false;
    std::deque<std::optional<InputTable>> tables;
    std::optional<InputTable> table;  // when the queue is empty
    std::deque<Result<std::optional<std::vector<InputEntry>>>> snapshots;
    std::deque<Result<InputResult>> results;
    std::deque<Result<Bytes>> archives;
    std::deque<Result<std::vector<InputEntry>>> decoded;
    bool profileOperationSucceeds = true;
    std::optional<ProfileState> profiles;
    // The selected device's published notice.
    std::optional<std::string> shownNotice;
    // Runs at each refresh (a test publishes its new layout there).
    std::function<void()> onRefresh;
    // The operation whose calls wait for `release` ("setInputs", "inputTable", ...); empty: none.
    std::string hold;

    // What was asked.
    std::vector<int> tableReads;
    std::vector<std::pair<InputSnapshot, int>> snapshotReads;
    std::vector<std::pair<std::vector<InputEntry>, int>> writes;
    std::vector<std::pair<std::vector<InputEntry>, int>> encoded;
    int profileOperations = 0;
    int profileReads = 0;
    int refreshes = 0;

    void release() {
        hold.clear();
        gate_.notify();
    }

    Executor& executor() override { return executor_; }
    std::optional<DeviceStore::Device> selected() const override { return device; }
    bool hasArchiveDevice() const override { return isArchive; }
    std::optional<std::string> notice() const override { return shownNotice; }

    Task<std::optional<InputTable>> inputTable(int set) override {
        tableReads.push_back(set);
        co_await held("inputTable");
        if (tables.empty()) co_return table;
        auto next = tables.front();
        tables.pop_front();
        co_return next;
    }
    Task<Result<std::optional<std::vector<InputEntry>>>> inputSnapshot(InputSnapshot which,
                                                                       int set) override {
        snapshotReads.emplace_back(which, set);
        co_await held("inputSnapshot");
        co_return take(snapshots, std::optional<std::vector<InputEntry>>{});
    }
    Task<Result<InputResult>> setInputs(std::vector<InputEntry> entries, int set) override {
        writes.emplace_back(entries, set);
        co_await held("setInputs");
        co_return take(results, InputResult{.applied = entries});
    }
    Task<Result<Bytes>> inputArchive(std::vector<InputEntry> entries, int set) override {
        encoded.emplace_back(entries, set);
        co_await held("inputArchive");
        co_return take(archives, Bytes{});
    }
    Task<Result<std::vector<InputEntry>>> inputEntries(Bytes, int) override {
        co_await held("inputEntries");
        co_return take(decoded, std::vector<InputEntry>{});
    }
    Task<bool> manageProfile(DeviceStore::ProfileOperation) override {
        ++profileOperations;
        co_await held("manageProfile");
        co_return profileOperationSucceeds;
    }
    Task<std::optional<ProfileState>> profileState() override {
        ++profileReads;
        co_await held("profileState");
        co_return profiles;
    }
    Task<void> refreshEverything() override {
        ++refreshes;
        co_await held("refresh");
        if (onRefresh) onRefresh();
    }

  private:
    Task<void> held(std::string operation) {
        while (hold == operation) {
            const bool woken = co_await gate_.wait({});
            (void)woken;
        }
    }
    template <class T>
    static Result<T> take(std::deque<Result<T>>& queue, T fallback) {
        if (queue.empty()) return fallback;
        auto next = std::move(queue.front());
        queue.pop_front();
        return next;
    }

    Executor& executor_;
    Signal gate_;
};

}  // namespace cobaltine

/*
 * Lets the input editing model work against an abstract store by passing its requests on to the
 * application's DeviceStore. Results and tasks come back as the store returns them, and nothing is
 * cached here. The exception is the profile state, which is read through the selected device's
 * link.
 */
#pragma once
// DeviceInputsStore: the input editing model's view of the application's device store.
#include "app/inputs/InputsStore.h"

namespace cobaltine {

class DeviceInputsStore final : public InputsStore {
  public:
    // Neither argument is owned; both must outlive this object.
    DeviceInputsStore(DeviceStore& store, Executor& executor)
        : store_(store), executor_(executor) {}

    [[nodiscard]] Executor& executor() override { return executor_; }
    [[nodiscard]] std::optional<DeviceStore::Device> selected() const override {
        return store_.selected();
    }
    // Reduces the store's pointer to a yes or no, so the model never holds the device itself.
    [[nodiscard]] bool hasArchiveDevice() const override {
        return store_.archiveDevice() != nullptr;
    }
    [[nodiscard]] std::optional<std::string> notice() const override { return store_.notice(); }
    Task<std::optional<InputTable>> inputTable(int set) override { return store_.inputTable(set); }
    Task<Result<std::optional<std::vector<InputEntry>>>> inputSnapshot(InputSnapshot which,
                                                                       int set) override {
        return store_.inputSnapshot(which, set);
    }
    // Entries are taken by value and moved on, so the caller's list is not shared with the running
    // task.
    Task<Result<InputResult>> setInputs(std::vector<InputEntry> entries, int set) override {
        return store_.setInputs(std::move(entries), set);
    }
    Task<Result<Bytes>> inputArchive(std::vector<InputEntry> entries, int set) override {
        return store_.inputArchive(std::move(entries), set);
    }
    Task<Result<std::vector<InputEntry>>> inputEntries(Bytes archive, int set) override {
        return store_.inputEntries(std::move(archive), set);
    }
    Task<bool> manageProfile(DeviceStore::ProfileOperation operation) override {
        return store_.manageProfile(std::move(operation));
    }
    // Needs its own body because it runs a job on the device's worker.
    Task<std::optional<ProfileState>> profileState() override;
    Task<void> refreshEverything() override {
        return store_.refresh(DeviceStore::Pace::everything);
    }

  private:
    DeviceStore& store_;
    Executor& executor_;
};

}  // namespace cobaltine

#pragma once
// InputsStore: the few operations of the device store the input editing model uses, so that
// tests can script each answer, error and hang. The application hands `DeviceInputsStore`, over
// the real store; every task runs on the store's main executor.
#include <optional>
#include <vector>

#include "peripherals/Bytes.h"
#include "peripherals/Result.h"
#include "peripherals/device/ProfileState.h"
#include "peripherals/input/InputEntry.h"
#include "peripherals/input/InputResult.h"
#include "peripherals/input/InputSnapshot.h"
#include "peripherals/input/InputTable.h"
#include "runtime/Executor.h"
#include "runtime/Task.h"
#include "store/DeviceStore.h"

namespace cobaltine {

class InputsStore {
  public:
    InputsStore() = default;
    InputsStore(const InputsStore&) = delete;
    InputsStore& operator=(const InputsStore&) = delete;
    virtual ~InputsStore() = default;

    // The main executor the store's tasks run on, where the model pauses.
    [[nodiscard]] virtual Executor& executor() = 0;
    // The selected device as published; none without a selection.
    [[nodiscard]] virtual std::optional<DeviceStore::Device> selected() const = 0;
    // Whether the selected device keeps an archive of its assignments (so has originals).
    [[nodiscard]] virtual bool hasArchiveDevice() const = 0;
    // The selected device's notice of its last failed change, as published; none without one.
    [[nodiscard]] virtual std::optional<std::string> notice() const = 0;

    virtual Task<std::optional<InputTable>> inputTable(int set) = 0;
    virtual Task<Result<std::optional<std::vector<InputEntry>>>> inputSnapshot(InputSnapshot which,
                                                                               int set) = 0;
    virtual Task<Result<InputResult>> setInputs(std::vector<InputEntry> entries, int set) = 0;
    virtual Task<Result<Bytes>> inputArchive(std::vector<InputEntry> entries, int set) = 0;
    virtual Task<Result<std::vector<InputEntry>>> inputEntries(Bytes archive, int set) = 0;
    virtual Task<bool> manageProfile(DeviceStore::ProfileOperation operation) = 0;
    // The selected link's profile state, read from its device on the device's worker; none
    // without a link, without the profile capability, or when the read fails.
    virtual Task<std::optional<ProfileState>> profileState() = 0;
    // A refresh pass that reads every device in full.
    virtual Task<void> refreshEverything() = 0;
};

}  // namespace cobaltine

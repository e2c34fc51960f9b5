#pragma once
// DemoFolderStores: the originals and confirmations of the demo's devices, kept in the run's
// folder, behind a gate that the program closes before it removes the folder. Device workers are
// never joined at quit and may still be keeping an original; a write that ran while the folder was
// being removed would leave a file behind, and one after it would make the folder again. Closing
// waits for every file operation under way and refuses all later ones (as a store that cannot
// write: false or none), so nothing writes into the folder from then on.
#include <atomic>
#include <filesystem>
#include <shared_mutex>

#include "peripherals/files/ConfirmationFiles.h"
#include "peripherals/files/ConfirmationStore.h"
#include "peripherals/files/OriginalFiles.h"
#include "peripherals/files/OriginalStore.h"

namespace cobaltine {

class DemoFolderStores final : public OriginalStore, public ConfirmationStore {
  public:
    explicit DemoFolderStores(const std::filesystem::path& folder);

    [[nodiscard]] bool keep(ByteView bytes, std::string_view name) override;
    [[nodiscard]] std::optional<Bytes> original(std::string_view name) const override;
    [[nodiscard]] std::optional<Bytes> journal(std::string_view name) const override;
    [[nodiscard]] bool setJournal(std::optional<ByteView> bytes, std::string_view name) override;

    [[nodiscard]] std::optional<ProtocolConfirmation> confirmation(
        const ConfirmationKey& key) const override;
    [[nodiscard]] bool setConfirmation(ProtocolConfirmation confirmation,
                                       const ConfirmationKey& key) override;

    // Waits for the file operations under way to end; every later one is refused.
    void close();

  private:
    OriginalFiles originals_;
    ConfirmationFiles confirmations_;
    // Operations hold it shared; closing takes it alone.
    mutable std::shared_mutex gate_;
    // Looked at before the gate, so that no operation begins once closing has, and again inside
    // it, for one that passed the first look just before.
    std::atomic<bool> isClosed_ = false;
};

}  // namespace cobaltine

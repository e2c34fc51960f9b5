#pragma once
// ConfirmationFiles: the ConfirmationStore in the program's folder, one file per key named
// "protocol-" + key text + ".json" holding one JSON string. A file that exists but cannot be read
// or decoded counts as asked, so the device is not tested again.
#include <filesystem>
#include <string>

#include "peripherals/files/ConfirmationStore.h"

namespace cobaltine {

class ConfirmationFiles : public ConfirmationStore {
  public:
    explicit ConfirmationFiles(std::filesystem::path directory) : directory(std::move(directory)) {}

    std::filesystem::path directory;

    [[nodiscard]] std::optional<ProtocolConfirmation> confirmation(
        const ConfirmationKey& key) const override;
    [[nodiscard]] bool setConfirmation(ProtocolConfirmation confirmation,
                                       const ConfirmationKey& key) override;

    [[nodiscard]] static std::string fileName(const ConfirmationKey& key);
};

}  // namespace cobaltine

#pragma once
// ConfirmationStore: the remembered answers about protocol revisions that a driver has not
// confirmed yet. Neither operation fails visibly.
#include <optional>

#include "peripherals/files/ConfirmationKey.h"
#include "peripherals/files/ProtocolConfirmation.h"

namespace cobaltine {

class ConfirmationStore {
  public:
    virtual ~ConfirmationStore() = default;

    [[nodiscard]] virtual std::optional<ProtocolConfirmation> confirmation(
        const ConfirmationKey& key) const = 0;
    // True when stored.
    [[nodiscard]] virtual bool setConfirmation(ProtocolConfirmation confirmation,
                                               const ConfirmationKey& key) = 0;
};

}  // namespace cobaltine

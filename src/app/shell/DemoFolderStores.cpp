#include "app/shell/DemoFolderStores.h"

#include <mutex>

namespace cobaltine {

DemoFolderStores::DemoFolderStores(const std::filesystem::path& folder)
    : originals_(folder / "originals"), confirmations_(folder / "confirmations") {}

bool DemoFolderStores::keep(ByteView bytes, std::string_view name) {
    if (isClosed_) return false;
    const std::shared_lock open(gate_);
    return !isClosed_ && originals_.keep(bytes, name);
}

std::optional<Bytes> DemoFolderStores::original(std::string_view name) const {
    if (isClosed_) return std::nullopt;
    const std::shared_lock open(gate_);
    if (isClosed_) return std::nullopt;
    return originals_.original(name);
}

std::optional<Bytes> DemoFolderStores::journal(std::string_view name) const {
    if (isClosed_) return std::nullopt;
    const std::shared_lock open(gate_);
    if (isClosed_) return std::nullopt;
    return originals_.journal(name);
}

bool DemoFolderStores::setJournal(std::optional<ByteView> bytes, std::string_view name) {
    if (isClosed_) return false;
    const std::shared_lock open(gate_);
    return !isClosed_ && originals_.setJournal(bytes, name);
}

std::optional<ProtocolConfirmation> DemoFolderStores::confirmation(
    const ConfirmationKey& key) const {
    if (isClosed_) return std::nullopt;
    const std::shared_lock open(gate_);
    if (isClosed_) return std::nullopt;
    return confirmations_.confirmation(key);
}

bool DemoFolderStores::setConfirmation(ProtocolConfirmation confirmation,
                                       const ConfirmationKey& key) {
    if (isClosed_) return false;
    const std::shared_lock open(gate_);
    return !isClosed_ && confirmations_.setConfirmation(confirmation, key);
}

void DemoFolderStores::close() {
    // Set before the gate is taken: the lock lets readers in ahead of a waiting writer, so while
    // new operations kept entering, closing would wait for a moment with none under way. From
    // here they are refused at once; the gate then waits only for those already under way.
    isClosed_ = true;
    const std::unique_lock alone(gate_);
}

}  // namespace cobaltine

/*
 * Keeps one answer per key as a JSON string in its own file. Reading and writing both build the
 * name with fileName and check it with isStoreName before touching the folder. Reading only opens
 * an existing folder, while writing creates it when absent and swaps in a complete file through
 * Folder::replace.
 */
#include "peripherals/files/ConfirmationFiles.h"

#include <nlohmann/json.hpp>

#include "peripherals/files/Folder.h"

namespace cobaltine {

std::string ConfirmationFiles::fileName(const ConfirmationKey& key) {
    return "protocol-" + key.text() + ".json";
}

std::optional<ProtocolConfirmation> ConfirmationFiles::confirmation(
    const ConfirmationKey& key) const {
    // The profile id is part of the name; a name the store refuses can hold nothing.
    const std::string name = fileName(key);
    if (!isStoreName(name)) return std::nullopt;
    const auto folder = Folder::open(directory);
    if (!folder || !folder->contains(name)) return std::nullopt;
    const auto bytes = folder->read(name);
    if (!bytes) return ProtocolConfirmation::asked;
    // The last argument turns parse exceptions off, so broken JSON comes back as a discarded
    // value, which the next line turns into asked.
    const auto value = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
    if (value.is_discarded() || !value.is_string()) return ProtocolConfirmation::asked;
    return fromText<ProtocolConfirmation>(value.get<std::string>())
        .value_or(ProtocolConfirmation::asked);
}

bool ConfirmationFiles::setConfirmation(ProtocolConfirmation confirmation,
                                        const ConfirmationKey& key) {
    const std::string name = fileName(key);
    if (!isStoreName(name)) return false;
    const auto folder = Folder::make(directory);
    if (!folder) return false;
    const std::string text = nlohmann::json(std::string(toText(confirmation))).dump();
    const ByteView bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return folder->replace(name, bytes, true);
}

}  // namespace cobaltine

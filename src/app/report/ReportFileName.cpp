#include "app/report/ReportFileName.h"

#include "peripherals/RepairedUTF8.h"

namespace cobaltine {

std::string ReportFileName::stem(std::string_view text) {
    const std::string repaired =
        repairedUTF8(ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    std::string name;
    for (const char c : repaired) {
        const auto byte = static_cast<unsigned char>(c);
        const bool isControl = byte < 0x20 || byte == 0x7F;
        const bool isBadDot = c == '.' && (name.empty() || name.back() == '.');
        name += (c == '/' || isControl || isBadDot) ? '_' : c;
    }
    const std::size_t limit = maximumBytes - extension.size();
    if (name.size() > limit) {
        std::size_t cut = limit;
        // Back up to the first byte of the character the limit falls into.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    // A final dot would make ".." with the extension.
    if (!name.empty() && name.back() == '.') name.back() = '_';
    return name.empty() ? "Cobaltine" : name;
}

std::string ReportFileName::file(std::string_view text) {
    return stem(text) + std::string(extension);
}

}  // namespace cobaltine

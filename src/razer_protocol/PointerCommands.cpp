#include "razer_protocol/PointerCommands.h"

#include <optional>

#include "razer_protocol/WireBytes.h"

namespace cobaltine::razer::commands {

namespace {
using Arguments = Report::Arguments;
constexpr std::uint8_t dpiClass = 0x04;
}  // namespace

Command<std::vector<int>> dpi() {
    return {dpiClass, 0x85, 0x07, {0x01}, 0, true, [](const Arguments& reply) {
                return std::optional(
                    std::vector<int>{wire::bigEndian16(reply, 1), wire::bigEndian16(reply, 3)});
            }};
}

WriteCommand setDPI(int dpi, int vertical) {
    Bytes arguments{0x01};
    wire::appendBigEndian16(arguments, dpi);
    wire::appendBigEndian16(arguments, vertical);
    return WriteCommand::write(dpiClass, 0x05, 0x07, arguments, true);
}

}  // namespace cobaltine::razer::commands

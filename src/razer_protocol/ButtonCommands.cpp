/*
 * Builds the requests that list a device's remappable buttons and that read or write the action of
 * one button or key. The button and key variants differ only in command id and share two helpers,
 * which put profile, id and a zero byte ahead of the action block. Nothing is sent here: each
 * function returns a command value, and its decoder runs later on the reply.
 */
#include "razer_protocol/ButtonCommands.h"

#include <algorithm>
#include <optional>

namespace cobaltine::razer::commands {

namespace {

using Arguments = Report::Arguments;

constexpr std::uint8_t buttonClass = 0x02;
constexpr std::uint8_t actionDataSize = 0x0A;
constexpr std::size_t blockOffset = 3;  // behind profile, id, 0x00

// The parameters come as id, then profile, but the wire wants the profile first. Both are plain
// bytes, so a swap would still compile.
Command<ButtonAction> readAction(std::uint8_t commandID, std::uint8_t id, std::uint8_t profile) {
    return {buttonClass,
            commandID,
            actionDataSize,
            {profile, id, 0x00},
            2,
            false,
            [](const Arguments& reply) {
                return std::optional(ButtonAction::fromBlock(
                    ByteView(reply).subspan(blockOffset, ButtonAction::blockLength)));
            }};
}

WriteCommand writeAction(std::uint8_t commandID, std::uint8_t id, std::uint8_t profile,
                         const ButtonAction& action) {
    Bytes arguments{profile, id, 0x00};
    const Bytes block = action.block();
    arguments.insert(arguments.end(), block.begin(), block.end());
    // The Command constructor requires the arguments to fit the data size of 10, so behind the
    // three leading bytes the block may take at most seven.
    return WriteCommand::write(buttonClass, commandID, actionDataSize, arguments, false);
}

}  // namespace

Command<std::vector<std::uint8_t>> buttonIDs() {
    return {buttonClass,
            0x84,
            0x0A,
            {},
            0,
            false,
            [](const Arguments& reply) -> std::optional<std::vector<std::uint8_t>> {
                const std::size_t count = reply[0];
                // The count itself uses one of the 80 argument bytes, so with 79 the last id read
                // is still inside the reply.
                if (count < 1 || count > 79) return std::nullopt;
                std::vector<std::uint8_t> ids;
                for (std::size_t i = 1; i <= count; ++i) {
                    const std::uint8_t id = reply[i];
                    // One bad id discards the whole list: ids 4, 5, 4 end in nullopt at the third.
                    if (id == 0x00 || std::ranges::find(ids, id) != ids.end()) return std::nullopt;
                    ids.push_back(id);
                }
                return ids;
            }};
}

Command<ButtonAction> button(std::uint8_t id, std::uint8_t profile) {
    // A read id is the matching write id with the high bit set: 0x8C here, 0x0C in setButton.
    return readAction(0x8C, id, profile);
}

Command<ButtonAction> key(std::uint8_t id, std::uint8_t profile) {
    return readAction(0x8D, id, profile);
}

WriteCommand setButton(std::uint8_t id, std::uint8_t profile, const ButtonAction& action) {
    return writeAction(0x0C, id, profile, action);
}

WriteCommand setKey(std::uint8_t id, std::uint8_t profile, const ButtonAction& action) {
    return writeAction(0x0D, id, profile, action);
}

}  // namespace cobaltine::razer::commands

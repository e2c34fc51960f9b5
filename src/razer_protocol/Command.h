#pragma once
// Command<T>: one request of the Razer command catalogue together with the decoder of its reply.
// T is what the reply decodes to; writes use std::monostate, whose decoder accepts every reply.
//
// A stored command addresses a store (onboard profile slot): its first argument is a placeholder
// that the store byte given at request time replaces.
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <variant>

#include "peripherals/Bytes.h"
#include "peripherals/Require.h"
#include "razer_protocol/Report.h"

namespace cobaltine::razer {

template <class T>
struct Command {
    // Decoders see the reply's 80 argument bytes, so every offset 0 to 79 exists. They capture
    // only constants and keep no state, so a command can be used from any thread.
    using Decoder = std::function<std::optional<T>(const Report::Arguments&)>;

    // Arguments longer than the data size, or a data size above 80, are programming errors.
    Command(std::uint8_t commandClass, std::uint8_t commandID, std::uint8_t dataSize,
            Bytes arguments, int echoedArguments, bool isStored, Decoder decode)
        : commandClass(commandClass),
          commandID(commandID),
          dataSize(dataSize),
          arguments(std::move(arguments)),
          echoedArguments(echoedArguments),
          isStored(isStored),
          decode(std::move(decode)) {
        COBALTINE_REQUIRE(this->dataSize <= Report::argumentCapacity, "command data size above 80");
        COBALTINE_REQUIRE(this->arguments.size() <= this->dataSize,
                          "command arguments longer than its data size");
        COBALTINE_REQUIRE(this->echoedArguments >= 0, "negative echo count");
        COBALTINE_REQUIRE(static_cast<bool>(this->decode), "command without a decoder");
    }

    // A write: echo count 0, and any reply the channel accepts completes it.
    [[nodiscard]] static Command write(std::uint8_t commandClass, std::uint8_t commandID,
                                       std::uint8_t dataSize, Bytes arguments,
                                       bool isStored) requires std::same_as<T, std::monostate> {
        return Command(commandClass, commandID, dataSize, std::move(arguments), 0, isStored,
                       [](const Report::Arguments&) { return std::optional<T>(T{}); });
    }

    // The arguments as sent: for a stored command the store byte takes the placeholder's place
    // (or stands alone when the command has no arguments).
    [[nodiscard]] Bytes sentArguments(std::uint8_t store) const {
        Bytes sent = arguments;
        if (isStored) {
            if (sent.empty())
                sent.push_back(store);
            else
                sent.front() = store;
        }
        return sent;
    }

    // The request report for a transaction id and store byte (ignored unless stored).
    [[nodiscard]] Report request(std::uint8_t transactionID, std::uint8_t store) const {
        return Report(0x00, transactionID, dataSize, commandClass, commandID, sentArguments(store));
    }

    [[nodiscard]] std::optional<T> response(const Report& reply) const {
        return decode(reply.arguments);
    }

    // The same request, decoding to the reply's 80 argument bytes as they are.
    [[nodiscard]] Command<Bytes> raw() const {
        return Command<Bytes>(commandClass, commandID, dataSize, arguments, echoedArguments,
                              isStored, [](const Report::Arguments& reply) {
                                  return std::optional<Bytes>(Bytes(reply.begin(), reply.end()));
                              });
    }

    std::uint8_t commandClass;
    std::uint8_t commandID;
    std::uint8_t dataSize;
    Bytes arguments;
    int echoedArguments;
    bool isStored;
    Decoder decode;
};

using WriteCommand = Command<std::monostate>;

}  // namespace cobaltine::razer

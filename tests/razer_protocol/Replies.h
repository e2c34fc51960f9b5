#pragma once
// Test helpers: reply argument areas written as their leading bytes, zero-filled to 80.
#include <cstdint>
#include <initializer_list>

#include "peripherals/Bytes.h"
#include "razer_protocol/Report.h"

namespace cobaltine::razer::testing {

inline Report::Arguments replyArguments(std::initializer_list<std::uint8_t> leading) {
    Report::Arguments arguments{};
    std::size_t i = 0;
    for (std::uint8_t b : leading)
        arguments[i++] = b;
    return arguments;
}

inline Report::Arguments replyArguments(const Bytes& leading) {
    Report::Arguments arguments{};
    for (std::size_t i = 0; i < leading.size() && i < arguments.size(); ++i)
        arguments[i] = leading[i];
    return arguments;
}

// The request's arguments as sent, cut to its data size: what a table of the catalogue lists.
template <class C>
Bytes sent(const C& command, std::uint8_t store = 0x01) {
    const Report r = command.request(0x1F, store);
    return Bytes(r.arguments.begin(), r.arguments.begin() + r.dataSize);
}

}  // namespace cobaltine::razer::testing

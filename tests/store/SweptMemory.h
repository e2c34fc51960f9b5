#pragma once
// What a probe sweep (ProbeSweep.h) compares of a device before and after the probes.
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include <fmt/format.h>

#include "peripherals/Bytes.h"

namespace cobaltine::testing {

// The device's whole memory and what it runs beside it, by name.
using SweptMemory = std::map<std::string, Bytes>;

inline std::string sweptHex(const Bytes& bytes) {
    std::string text;
    for (const std::uint8_t byte : bytes)
        text += fmt::format("{:02x}", byte);
    return text;
}

// The names of the entries in which two memories differ.
inline std::set<std::string> sweptDiffering(const SweptMemory& first, const SweptMemory& second) {
    std::set<std::string> names;
    for (const auto& [name, bytes] : first)
        if (const auto other = second.find(name); other == second.end() || other->second != bytes)
            names.insert(name);
    for (const auto& [name, bytes] : second)
        if (!first.contains(name)) names.insert(name);
    return names;
}

// The entries in which two memories differ, each as "name: first -> second".
inline std::string sweptDifference(const SweptMemory& first, const SweptMemory& second) {
    std::set<std::string> names;
    for (const auto& [name, bytes] : first)
        names.insert(name);
    for (const auto& [name, bytes] : second)
        names.insert(name);
    std::string text;
    for (const std::string& name : names) {
        const auto a = first.find(name);
        const auto b = second.find(name);
        const std::string was = a == first.end() ? "-" : sweptHex(a->second);
        const std::string is = b == second.end() ? "-" : sweptHex(b->second);
        if (was != is) text += fmt::format("\n  {}: {} -> {}", name, was, is);
    }
    return text;
}

}  // namespace cobaltine::testing

#pragma once
// Bytes: raw report and memory contents; ByteView: a read-only window onto them.
#include <cstdint>
#include <span>
#include <vector>

namespace cobaltine {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

}  // namespace cobaltine

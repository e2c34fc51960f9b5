#pragma once
// The status byte the emulated device puts in its replies.
#include <cstdint>

namespace cobaltine::razer::reply {

inline constexpr std::uint8_t busy = 0x01;
inline constexpr std::uint8_t accepted = 0x02;
inline constexpr std::uint8_t refusal = 0x03;
inline constexpr std::uint8_t unanswered = 0x04;

}  // namespace cobaltine::razer::reply

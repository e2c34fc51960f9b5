#pragma once
// Keeping: the back-off between attempts to re-apply a chosen value that a device does not keep.
namespace cobaltine::Keeping {

// The longest a setting stays silenced, in seconds.
inline constexpr double longestWait = 240;

// Seconds a setting stays silenced after the caller silenced re-applying it n times:
// 30 × 2^(n−1), n below 2 counted as 1, at most longestWait.
[[nodiscard]] double wait(int afterSilences);

}  // namespace cobaltine::Keeping

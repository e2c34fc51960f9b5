#pragma once
// The application's bundle identifier: names its data folder, its worker threads and its log.
#include <string_view>

namespace cobaltine {

inline constexpr std::string_view bundleIdentifier = "org.cobaltine.Cobaltine";

}  // namespace cobaltine

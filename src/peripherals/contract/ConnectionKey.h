#pragma once
// ConnectionKey: the key under which the application remembers things per device connection
// (chosen values, light settings, notices).
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace cobaltine {

struct ConnectionKey {
    // Profile 1 and "no profiles" share one key.
    static constexpr int sharedWithNoProfiles = 1;

    std::string text;

    // The text under which per-profile settings are kept: the bare key for no profile or
    // profile 1, else the key followed by "." and the profile number.
    [[nodiscard]] std::string profile(std::optional<int> profile) const;

    friend bool operator==(const ConnectionKey&, const ConnectionKey&) = default;
    friend auto operator<=>(const ConnectionKey&, const ConnectionKey&) = default;
};

}  // namespace cobaltine

template <>
struct std::hash<cobaltine::ConnectionKey> {
    std::size_t operator()(const cobaltine::ConnectionKey& key) const noexcept {
        return std::hash<std::string>{}(key.text);
    }
};

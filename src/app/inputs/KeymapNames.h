#pragma once
// KeymapNames: the names that choose an XKB keymap (model, layout, variant, options), as the
// system's console and display setup keeps them in /etc/default/keyboard.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace cobaltine {

struct KeymapNames {
    std::string model;
    std::string layout;
    std::string variant;
    std::string options;

    // XKBMODEL, the first layout of XKBLAYOUT with the first variant of XKBVARIANT, and
    // XKBOPTIONS from the text of such a file (shell assignments, values possibly quoted); none
    // when it names no layout.
    [[nodiscard]] static std::optional<KeymapNames> parse(std::string_view text);
    // The same read from a file; none when it is missing, unreadable or too large to be one.
    [[nodiscard]] static std::optional<KeymapNames> read(const std::filesystem::path& file);

    friend bool operator==(const KeymapNames&, const KeymapNames&) = default;
};

}  // namespace cobaltine

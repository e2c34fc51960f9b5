#pragma once
// AutostartEntry: the application's login item, an XDG autostart desktop entry named after the
// bundle identifier in the user's autostart folder ($XDG_CONFIG_HOME/autostart). The item is on
// when that file exists and does not say `Hidden=true` (the desktop's way of switching an entry
// off). Turning it on writes a complete entry that starts the given executable; turning it off
// removes the file. The file is written and removed by name inside the open folder, never through
// a link.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace cobaltine {

class AutostartEntry {
  public:
    // The entry in the autostart folder of the current XDG configuration home, starting
    // `executable`.
    explicit AutostartEntry(std::filesystem::path executable);
    AutostartEntry(std::filesystem::path folder, std::filesystem::path executable);

    // $XDG_CONFIG_HOME/autostart, or ~/.config/autostart.
    [[nodiscard]] static std::filesystem::path defaultFolder();
    // "org.cobaltine.Cobaltine.desktop".
    [[nodiscard]] static std::string fileName();

    [[nodiscard]] const std::filesystem::path& folder() const { return folder_; }

    // Whether the entry exists and is not hidden.
    [[nodiscard]] bool isEnabled() const;
    // Writes or removes the entry; false when that failed (or the executable cannot be named in
    // an entry).
    bool setEnabled(bool isEnabled) const;

    // The entry's text for the executable, or none when its path holds a control character,
    // which no Exec line can carry.
    [[nodiscard]] static std::optional<std::string> content(
        const std::filesystem::path& executable);
    // The executable as one quoted Exec argument, escaped for the entry's string values.
    [[nodiscard]] static std::optional<std::string> execArgument(std::string_view path);
    // Whether an entry's text hides it: `Hidden=true` in its [Desktop Entry] group.
    [[nodiscard]] static bool isHidden(std::string_view text);

  private:
    std::filesystem::path folder_;
    std::filesystem::path executable_;
};

}  // namespace cobaltine

/*
 * Turns starting at login on and off through a desktop entry file in an autostart folder. The
 * state lives in that file alone: each query reads it again, and nothing is cached between calls.
 * Enabling builds the whole text from the executable's path and writes it over what is there,
 * while disabling removes the file. An entry that is present but marked hidden counts as off, so
 * the query parses the text instead of only looking for the file.
 */
#include "app/AutostartEntry.h"

#include <cstdlib>

#include "peripherals/BundleIdentifier.h"
#include "peripherals/files/Folder.h"
#include "peripherals/files/UserFiles.h"

namespace cobaltine {

namespace {

// The result is a view into the caller's text and lives no longer than it. A carriage return goes
// only at the end, so lines ending in CRLF compare like plain ones.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

}  // namespace

AutostartEntry::AutostartEntry(std::filesystem::path executable)
    : AutostartEntry(defaultFolder(), std::move(executable)) {}

AutostartEntry::AutostartEntry(std::filesystem::path folder, std::filesystem::path executable)
    : folder_(std::move(folder)), executable_(std::move(executable)) {}

std::filesystem::path AutostartEntry::defaultFolder() {
    // The configuration folder of the application sits in the configuration home.
    return UserFiles::configurationDirectory().parent_path() / "autostart";
}

std::string AutostartEntry::fileName() {
    return std::string(bundleIdentifier) + ".desktop";
}

std::optional<std::string> AutostartEntry::execArgument(std::string_view path) {
    // Quoted as a whole, so spaces and the other reserved characters need nothing more; inside
    // the quotes a double quote, backquote, dollar sign and backslash take a backslash. The
    // value is then a string of the entry, where a backslash is written twice, and a percent
    // sign, which would start a field code, is written twice too.
    std::string quoted = "\"";
    for (char c : path) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and fall under 0x20;
        // the cast lets them pass. Control characters refuse the whole path, as a newline would
        // end the Exec line early.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return std::nullopt;
        switch (c) {
            case '"':
            case '`':
            case '$':
                // Two backslashes reach the file: /opt/a$b becomes "/opt/a\\$b", and a backslash
                // in the path becomes four.
                quoted += "\\\\";
                quoted += c;
                break;
            case '\\':
                quoted += "\\\\\\\\";
                break;
            case '%':
                quoted += "%%";
                break;
            default:
                quoted += c;
        }
    }
    quoted += '"';
    return quoted;
}

std::optional<std::string> AutostartEntry::content(const std::filesystem::path& executable) {
    auto exec = execArgument(executable.string());
    if (!exec) return std::nullopt;
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Cobaltine\n"
           "Comment=Settings and batteries of gaming peripherals\n"
           "Exec=" +
           *exec +
           "\n"
           "Icon=org.cobaltine.Cobaltine\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool AutostartEntry::isHidden(std::string_view text) {
    bool inEntry = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = trimmed(text.substr(0, end));
        // A last line without a newline leaves an empty view, which ends the loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Any other group header switches this off again, so a Hidden key in an action's group
            // has no effect.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry) continue;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        if (trimmed(line.substr(0, equals)) == "Hidden" &&
            trimmed(line.substr(equals + 1)) == "true")
            return true;
    }
    return false;
}

bool AutostartEntry::isEnabled() const {
    auto folder = Folder::open(folder_, Folder::Links::follow);
    if (!folder) return false;
    auto bytes = folder->read(fileName());
    if (!bytes) return false;
    return !isHidden(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

bool AutostartEntry::setEnabled(bool isEnabled) const {
    if (!isEnabled) {
        auto folder = Folder::open(folder_, Folder::Links::follow);
        // A folder that cannot be opened counts as success, matching isEnabled, which reports off
        // for it.
        return !folder || folder->remove(fileName());
    }
    // Built before the folder is touched, so a refused path creates nothing.
    auto text = content(executable_);
    if (!text) return false;
    auto folder = Folder::open(folder_, Folder::Links::follow);
    if (!folder) folder = Folder::make(folder_);
    if (!folder) return false;
    const auto* data = reinterpret_cast<const std::uint8_t*>(text->data());
    return folder->replace(fileName(), ByteView(data, text->size()), false);
}

}  // namespace cobaltine

#pragma once
// The seven interface languages the application offers, and how a code is chosen among them.
#include <QStringList>
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace cobaltine {

struct OfferedLanguage {
    std::string_view code;
    std::string_view name;  // the language's name in itself
};

// In the order the general settings list them.
inline constexpr std::array<OfferedLanguage, 7> offeredLanguages{{
    {"es", "Español"},
    {"en", "English"},
    {"fr", "Français"},
    {"de", "Deutsch"},
    {"it", "Italiano"},
    {"ru", "Русский"},
    {"zh-Hans", "简体中文"},
}};

inline constexpr std::string_view englishCode = "en";

// A stored code counts only when it is exactly one of the offered codes ("EN" or "pt" do not).
[[nodiscard]] std::optional<std::string> offeredCode(std::optional<std::string_view> stored);

// The language to follow when the user chose none: the first of the desktop's interface
// languages (most preferred first, as QLocale::uiLanguages() gives them) that is offered, with
// Chinese in the simplified script or as written in China or Singapore counting as "zh-Hans";
// "en" when none is.
[[nodiscard]] std::string preferredCode(const QStringList& uiLanguages);

}  // namespace cobaltine

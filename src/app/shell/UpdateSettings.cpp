#include "app/shell/UpdateSettings.h"

#include <algorithm>
#include <array>

#include "app/shell/PackageRelease.h"

namespace cobaltine {

namespace {

// The built-in feed address as one text fixed at compile time, so that the program holds its
// release's address whole: scripts/package finds it there in the packaged program. Put together
// from views, as the C++ library's strings are not usable at compile time with every compiler.
constexpr std::string_view updateSettingsRelease = PackageRelease::name;
constexpr std::size_t updateSettingsFeedSize = updateSettingsRelease.empty()
                                                   ? 0
                                                   : UpdateSettings::feedPrefix.size() +
                                                         updateSettingsRelease.size() +
                                                         UpdateSettings::feedSuffix.size();
constexpr std::array<char, updateSettingsFeedSize + 1> updateSettingsFeed = [] {
    std::array<char, updateSettingsFeedSize + 1> text{};
    if (updateSettingsRelease.empty()) return text;
    auto end = std::ranges::copy(UpdateSettings::feedPrefix, text.begin()).out;
    end = std::ranges::copy(updateSettingsRelease, end).out;
    std::ranges::copy(UpdateSettings::feedSuffix, end);
    return text;
}();

}  // namespace

UpdateSettings UpdateSettings::forRelease(std::string_view release) {
    return UpdateSettings{
        .feedAddress = feedAddressOf(release),
        .downloadAddress = "https://cobaltine.org/cobaltine/descargas/Cobaltine.deb",
        .updateKey = "qy+mWRCA7gygGehMVBySilpCpUkyRDUn1vTcj+zB3dc=",
        .release = std::string(release),
    };
}

UpdateSettings UpdateSettings::builtIn() {
    UpdateSettings settings = forRelease(PackageRelease::name);
    settings.feedAddress = updateSettingsFeed.data();
    return settings;
}

}  // namespace cobaltine

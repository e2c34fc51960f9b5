#include "app/shell/UpdateSettings.h"

#include <algorithm>
#include <array>

#include "app/shell/PackageRelease.h"

namespace cobaltine {

namespace {

// The built-in feed address as one text fixed at compile time, so that the program holds its
// release's address whole: scripts/package finds it there in the packaged program.
constexpr std::size_t updateSettingsFeedSize =
    UpdateSettings::feedAddressOf(PackageRelease::name).size();
constexpr std::array<char, updateSettingsFeedSize + 1> updateSettingsFeed = [] {
    std::array<char, updateSettingsFeedSize + 1> text{};
    std::ranges::copy(UpdateSettings::feedAddressOf(PackageRelease::name), text.begin());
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

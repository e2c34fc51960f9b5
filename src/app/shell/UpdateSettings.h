#pragma once
// UpdateSettings: where the update feed and the packages are fetched from, the key their
// signatures verify with, and the system release whose packages are offered. The built-in values
// are the maker's, for the release the program is built for; tests hand in their own.
//
// Each release has a feed of its own, beside the others in one folder, since a package installs
// only on the release it is built for: "appcast-<release>.xml" lists the packages
// "Cobaltine-<version>-<build>-<release>.deb" (AppUpdate::isOffered). A program built outside a
// package knows no release and has no feed: its updates come with the packages, and it never
// checks (Updates::isPackaged).
#include <string>
#include <string_view>

namespace cobaltine {

struct UpdateSettings {
    // The signed feed, on the maker's web host; empty without a release.
    std::string feedAddress;
    // A package address on the maker's web host: only its directory is used.
    std::string downloadAddress;
    // The 44-character base64 text of the 32-byte Ed25519 public key of the maker's releases.
    std::string updateKey;
    // The system release whose packages are offered, as their names give it ("debian12"); empty
    // for a program built outside a package.
    std::string release;

    bool operator==(const UpdateSettings&) const = default;

    // The maker's feed of a release's packages; none (empty) for an empty release. builtIn()
    // fixes its own at compile time from the same parts.
    [[nodiscard]] static std::string feedAddressOf(std::string_view release) {
        if (release.empty()) return {};
        return std::string(feedPrefix).append(release).append(feedSuffix);
    }
    // What a release's feed address holds before and after the release.
    static constexpr std::string_view feedPrefix = "https://cobaltine.org/cobaltine/appcast-";
    static constexpr std::string_view feedSuffix = ".xml";
    // The maker's settings for a program built for `release`.
    [[nodiscard]] static UpdateSettings forRelease(std::string_view release);
    // The maker's settings for the release this program is built for (PackageRelease).
    [[nodiscard]] static UpdateSettings builtIn();
};

}  // namespace cobaltine

#pragma once
// UpdateSettings: where the update feed and the packages are fetched from, and the key their
// signatures verify with. The built-in values are the maker's; tests hand in their own.
#include <string>

namespace cobaltine {

struct UpdateSettings {
    // The signed feed, on the maker's web host.
    std::string feedAddress;
    // A package address on the maker's web host: only its directory is used.
    std::string downloadAddress;
    // The 44-character base64 text of the 32-byte Ed25519 public key of the maker's releases.
    std::string updateKey;

    [[nodiscard]] static UpdateSettings builtIn() {
        return UpdateSettings{
            .feedAddress = "https://cobaltine.org/cobaltine/appcast.xml",
            .downloadAddress = "https://cobaltine.org/cobaltine/descargas/Cobaltine.deb",
            .updateKey = "qy+mWRCA7gygGehMVBySilpCpUkyRDUn1vTcj+zB3dc=",
        };
    }
};

}  // namespace cobaltine

#pragma once
// Signed update feeds made in the tests: a key pair of the test's own, feeds signed with it and
// package bytes with their signature.
#include <sodium.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "peripherals/Bytes.h"

namespace cobaltine::testing {

class SigningKey {
  public:
    SigningKey() {
        if (sodium_init() < 0) std::abort();
        crypto_sign_keypair(publicKey_.data(), secretKey_.data());
    }

    [[nodiscard]] Bytes publicKey() const { return Bytes(publicKey_.begin(), publicKey_.end()); }
    // The 44-character base64 text of the public key.
    [[nodiscard]] std::string publicKeyText() const { return base64(publicKey()); }

    [[nodiscard]] Bytes sign(std::string_view message) const {
        Bytes signature(crypto_sign_BYTES);
        crypto_sign_detached(signature.data(), nullptr,
                             reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                             secretKey_.data());
        return signature;
    }
    [[nodiscard]] Bytes sign(const Bytes& message) const {
        return sign(
            std::string_view(reinterpret_cast<const char*>(message.data()), message.size()));
    }

    // The feed followed by its signature block over all of it.
    [[nodiscard]] std::string signedFeed(std::string_view xml) const {
        return std::string(xml) + block(base64(sign(xml)), xml.size());
    }

    [[nodiscard]] static std::string block(std::string_view signature, std::size_t length) {
        return "<!-- sparkle-signatures:\nedSignature: " + std::string(signature) +
               "\nlength: " + std::to_string(length) + "\n-->";
    }

    [[nodiscard]] static std::string base64(const Bytes& bytes) {
        std::string text(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL),
                         '\0');
        sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(),
                          sodium_base64_VARIANT_ORIGINAL);
        text.resize(text.size() - 1);  // the terminating zero
        return text;
    }

  private:
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> publicKey_{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secretKey_{};
};

[[nodiscard]] inline Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// One feed item with the given build and version, as elements.
[[nodiscard]] inline std::string feedItem(std::string_view build, std::string_view version,
                                          std::string_view extra = {}) {
    return "<item><sparkle:version>" + std::string(build) +
           "</sparkle:version><sparkle:shortVersionString>" + std::string(version) +
           "</sparkle:shortVersionString>" + std::string(extra) + "</item>";
}

// A feed document around the items.
[[nodiscard]] inline std::string feedDocument(std::string_view items) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\" "
           "xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel>" +
           std::string(items) + "</channel></rss>\n";
}

}  // namespace cobaltine::testing

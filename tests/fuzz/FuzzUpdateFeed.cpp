// Feeds arbitrary bytes to the signed update feed: to the whole verification with a fixed key,
// and, since a forged feed never gets past the signature, straight to the signature block
// matcher and the XML reader. Nothing may crash; a release read from the XML must hold what its
// rules allow.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app_updates/AppUpdate.h"
#include "app_updates/Reader.h"
#include "app_updates/SignatureBlock.h"

using namespace cobaltine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The key of RFC 8032's first test vector.
    static const Bytes key =
        *AppUpdate::decodeBase64("11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=");
    const ByteView bytes(data, size);
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    (void)AppUpdate::make(bytes, key);
    if (const auto block = SignatureBlock::match(text)) {
        if (block->length < 0 || block->length > 999999 || block->signature.empty()) std::abort();
    }
    if (const auto items = appcast::Reader::read(text)) {
        for (const auto& item : *items) {
            if (item.build < 0 || item.build > 999999999) std::abort();
            if (item.signature && item.signature->size() != AppUpdate::signatureSize) std::abort();
            (void)item.isOffered("https://example.test/cobaltine/descargas/", "");
            (void)item.isOffered("https://example.test/cobaltine/descargas/", "debian12");
            (void)item.isNewer("120", std::vector<std::int64_t>{6, 1, 0});
        }
    }
    return 0;
}

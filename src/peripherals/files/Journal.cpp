#include "peripherals/files/Journal.h"

#include <cstdint>
#include <limits>

namespace cobaltine {
namespace {

void appendLength(Bytes& out, std::size_t length) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(length >> shift));
}

// The UTF-8 text of the bytes, with each maximal ill-formed subsequence replaced by one U+FFFD
// (the usual replacement practice, so names read the same as elsewhere).
std::string repairedUTF8(ByteView bytes) {
    static constexpr char replacement[] = "\xEF\xBF\xBD";
    std::string text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::uint8_t lead = bytes[i];
        if (lead < 0x80) {
            text.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        int length = 0;
        std::uint8_t low = 0x80, high = 0xBF;  // range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        }
        if (length == 0) {
            text += replacement;
            ++i;
            continue;
        }
        std::size_t taken = 1;
        while (taken < static_cast<std::size_t>(length) && i + taken < bytes.size()) {
            const std::uint8_t next = bytes[i + taken];
            const bool fits =
                taken == 1 ? (next >= low && next <= high) : (next >= 0x80 && next <= 0xBF);
            if (!fits) break;
            ++taken;
        }
        if (taken == static_cast<std::size_t>(length))
            text.append(reinterpret_cast<const char*>(bytes.data() + i), taken);
        else
            text += replacement;
        i += taken;
    }
    return text;
}

// Reads forward through the bytes; every read checks what is left first.
class Reader {
  public:
    explicit Reader(ByteView bytes) : bytes_(bytes) {}

    std::optional<std::uint8_t> byte() {
        if (position_ >= bytes_.size()) return std::nullopt;
        return bytes_[position_++];
    }
    std::optional<std::size_t> length() {
        if (bytes_.size() - position_ < 4) return std::nullopt;
        std::uint32_t value = 0;
        for (int k = 3; k >= 0; --k)
            value = (value << 8) | bytes_[position_ + static_cast<std::size_t>(k)];
        position_ += 4;
        return value;
    }
    std::optional<ByteView> take(std::size_t count) {
        if (bytes_.size() - position_ < count) return std::nullopt;
        const ByteView part = bytes_.subspan(position_, count);
        position_ += count;
        return part;
    }
    [[nodiscard]] bool atEnd() const { return position_ == bytes_.size(); }

  private:
    ByteView bytes_;
    std::size_t position_ = 0;
};

}  // namespace

std::optional<Bytes> Journal::bytes(const std::vector<Entry>& entries) {
    constexpr std::size_t largestValue = std::numeric_limits<std::uint32_t>::max();
    if (entries.size() > 255) return std::nullopt;
    Bytes out;
    out.push_back(static_cast<std::uint8_t>(entries.size()));
    for (const Entry& entry : entries) {
        if (entry.region.size() > 255 || entry.previous.size() > largestValue ||
            entry.wanted.size() > largestValue)
            return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(entry.region.size()));
        out.insert(out.end(), entry.region.begin(), entry.region.end());
        appendLength(out, entry.previous.size());
        out.insert(out.end(), entry.previous.begin(), entry.previous.end());
        appendLength(out, entry.wanted.size());
        out.insert(out.end(), entry.wanted.begin(), entry.wanted.end());
    }
    return out;
}

std::optional<std::vector<Journal::Entry>> Journal::entries(ByteView bytes) {
    Reader reader(bytes);
    const auto count = reader.byte();
    if (!count) return std::nullopt;
    std::vector<Entry> entries;
    entries.reserve(*count);
    for (int i = 0; i < *count; ++i) {
        const auto nameLength = reader.byte();
        if (!nameLength) return std::nullopt;
        const auto name = reader.take(*nameLength);
        if (!name) return std::nullopt;
        const auto previousLength = reader.length();
        if (!previousLength) return std::nullopt;
        const auto previous = reader.take(*previousLength);
        if (!previous) return std::nullopt;
        const auto wantedLength = reader.length();
        if (!wantedLength) return std::nullopt;
        const auto wanted = reader.take(*wantedLength);
        if (!wanted) return std::nullopt;
        entries.push_back(Entry{repairedUTF8(*name), Bytes(previous->begin(), previous->end()),
                                Bytes(wanted->begin(), wanted->end())});
    }
    if (!reader.atEnd()) return std::nullopt;
    return entries;
}

}  // namespace cobaltine

#include "peripherals/files/Journal.h"

#include <cstdint>
#include <limits>

#include "peripherals/RepairedUTF8.h"

namespace cobaltine {
namespace {

void appendLength(Bytes& out, std::size_t length) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(length >> shift));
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

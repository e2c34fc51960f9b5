#pragma once
// EditedInput: fuzzer bytes read as chunks of a tag byte, a length byte and that many bytes
// (fewer at the end), and a chunk's bytes read as edits of a sound value. Files a device writes
// are long and checked, so random bytes rarely pass their checks; edits of what the device holds
// reach the code behind those checks, and the edge of them, at once.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "peripherals/Bytes.h"

namespace cobaltine {

class EditedInput {
  public:
    struct Chunk {
        std::uint8_t tag;
        ByteView bytes;
    };

    [[nodiscard]] static std::vector<Chunk> chunks(ByteView input) {
        std::vector<Chunk> list;
        std::size_t at = 0;
        while (at + 2 <= input.size()) {
            const std::size_t length = std::min<std::size_t>(input[at + 1], input.size() - at - 2);
            list.push_back(Chunk{input[at], input.subspan(at + 2, length)});
            at += 2 + length;
        }
        return list;
    }

    // The base with each edit of three bytes applied: a position (16 bits little-endian, counted
    // modulo the length) and a value xor-ed in there. One or two bytes left at the end cut the
    // base to that length (modulo one more).
    [[nodiscard]] static Bytes edited(Bytes base, ByteView edits) {
        std::size_t i = 0;
        for (; i + 3 <= edits.size() && !base.empty(); i += 3)
            base[static_cast<std::size_t>(edits[i] | edits[i + 1] << 8) % base.size()] ^=
                edits[i + 2];
        if (i < edits.size()) {
            const std::size_t cut = edits[i] | (i + 1 < edits.size() ? edits[i + 1] << 8 : 0);
            base.resize(cut % (base.size() + 1));
        }
        return base;
    }
};

}  // namespace cobaltine

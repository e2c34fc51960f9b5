#pragma once
// ReadingNotes: the bounded per-device log of requests that went wrong, with their raw replies,
// for the diagnostic report. One note per distinct request; a later success of the same request
// forgets it. Written from the device's worker while the application reads it.
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "peripherals/Bytes.h"

namespace cobaltine {

class ReadingNotes {
  public:
    static constexpr std::size_t limit = 64;  // the most notes kept
    static constexpr std::size_t shown = 40;  // the most bytes of a request or reply in a line

    // "0F A0 3C": two uppercase hex digits per byte, one space between.
    [[nodiscard]] static std::string hex(ByteView bytes);

    // Records one exchange that went wrong; the same request noted again moves to the end.
    void note(const Bytes& order, const std::string& label, ByteView rawReply);
    // Forgets the note of this request.
    void clear(const Bytes& order);
    // The current lines, oldest first.
    [[nodiscard]] std::vector<std::string> lines() const;

  private:
    struct Note {
        Bytes order;
        std::string line;
    };
    mutable std::mutex mutex_;
    std::vector<Note> notes_;
};

}  // namespace cobaltine

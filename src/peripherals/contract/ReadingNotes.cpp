/*
 * Keeps a bounded list of failed requests as finished text lines. A line is formatted before the
 * mutex is taken, and the mutex guards the list while it is changed or copied, so one thread can
 * add notes while another reads them.
 */
#include "peripherals/contract/ReadingNotes.h"

#include <algorithm>

namespace cobaltine {

std::string ReadingNotes::hex(ByteView bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) text.push_back(' ');
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0F]);
    }
    return text;
}

void ReadingNotes::note(const Bytes& order, const std::string& label, ByteView rawReply) {
    const ByteView request(order);
    std::string line = "note " + hex(request.first(std::min(order.size(), shown))) + " -> " + label;
    if (!rawReply.empty()) {
        line += " | " + hex(rawReply.first(std::min(rawReply.size(), shown)));
        if (rawReply.size() > shown) line += " \u2026";
    }
    std::lock_guard lock(mutex_);
    // Compares the whole request and not its shortened text, so two long requests that differ only
    // after byte 40 keep separate notes.
    std::erase_if(notes_, [&](const Note& n) { return n.order == order; });
    // Drops the oldest notes to leave one place free: with 64 kept, 64 - 64 + 1 = 1 goes.
    if (notes_.size() >= limit)
        notes_.erase(notes_.begin(),
                     notes_.begin() + static_cast<std::ptrdiff_t>(notes_.size() - limit + 1));
    notes_.push_back(Note{order, std::move(line)});
}

void ReadingNotes::clear(const Bytes& order) {
    std::lock_guard lock(mutex_);
    std::erase_if(notes_, [&](const Note& n) { return n.order == order; });
}

std::vector<std::string> ReadingNotes::lines() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> result;
    result.reserve(notes_.size());
    for (const Note& n : notes_)
        result.push_back(n.line);
    return result;
}

}  // namespace cobaltine

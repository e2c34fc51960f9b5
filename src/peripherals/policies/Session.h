#pragma once
// Session: tells a state reading apart from a write that ran meanwhile. Each write that begins
// starts a new write generation; a reading taken while or before a write ran is discarded.
#include <optional>

namespace cobaltine {

class Session {
  public:
    // The write generation a reading began in.
    struct Reading {
        int writes = 0;
        friend bool operator==(const Reading&, const Reading&) = default;
    };

    // False, changing nothing, while a write runs.
    [[nodiscard]] bool beginWriting() {
        if (isWriting_) return false;
        isWriting_ = true;
        ++writes_;
        return true;
    }
    void endWriting() { isWriting_ = false; }

    // None while a write runs.
    [[nodiscard]] std::optional<Reading> beginReading() const {
        if (isWriting_) return std::nullopt;
        return Reading{writes_};
    }
    // No write runs, and none began since the reading began.
    [[nodiscard]] bool accepts(const Reading& reading) const {
        return !isWriting_ && writes_ == reading.writes;
    }

  private:
    bool isWriting_ = false;
    int writes_ = 0;
};

}  // namespace cobaltine

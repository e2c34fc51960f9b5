#pragma once
// QuitOutcome: what the store's quit had left open when its time limit passed: the devices still
// leaving their temporary modes, the write under way and the writes still queued, in that order.
// Empty when everything ended in time.
#include <algorithm>
#include <string>
#include <vector>

namespace cobaltine {

struct QuitOutcome {
    // One thing left open, on one device (the store's device id).
    struct Open {
        enum class Kind {
            leaving,  // the device had not answered the request to leave its temporary mode
            writing,  // a write had begun and not ended
            queued,   // a write had not begun
        };
        Kind kind = Kind::leaving;
        std::string device;
        std::string key;  // the write's setting key ("dpi", "inputs"); empty for the others
        friend bool operator==(const Open&, const Open&) = default;
    };

    std::vector<Open> open;

    [[nodiscard]] bool isDone() const { return open.empty(); }
    // Whether a device had not left its temporary mode.
    [[nodiscard]] bool isLeaving() const {
        return std::any_of(open.begin(), open.end(),
                           [](const Open& item) { return item.kind == Open::Kind::leaving; });
    }
    // One log line for each thing left open, in order.
    [[nodiscard]] std::vector<std::string> lines() const;
};

}  // namespace cobaltine

#pragma once
// UpdateStatus: the state of the update checker and of the download, as the general page shows
// it. Only `available` carries something: the newer release's version text. Two statuses are
// equal when they are the same state and, for `available`, carry the same text.
#include <string>
#include <utility>

namespace cobaltine {

struct UpdateStatus {
    enum class State {
        idle,
        checking,
        upToDate,
        failed,
        available,
        downloading,
        downloaded,
        downloadFailed
    };

    State state = State::idle;
    std::string version;  // of `available` only

    [[nodiscard]] static UpdateStatus of(State state) { return UpdateStatus{state, {}}; }
    [[nodiscard]] static UpdateStatus available(std::string version) {
        return UpdateStatus{State::available, std::move(version)};
    }

    bool operator==(const UpdateStatus&) const = default;
};

}  // namespace cobaltine

#pragma once
// WriteOutcome: what one queued write came to. It was written (with a notice of how, at times);
// it failed with a device error or
// a side effect; or it was silenced: the device could not be reached and the write's owner has
// already dealt with that, so nothing is confirmed, recorded or noticed for it.
#include <optional>
#include <string>
#include <variant>

#include "peripherals/Result.h"
#include "store/SideEffect.h"

namespace cobaltine {

class WriteOutcome {
  public:
    [[nodiscard]] static WriteOutcome written() { return WriteOutcome(Written{}); }
    // Written, with a notice key that tells the user how (an interrupted change completed or
    // undone by recovery).
    [[nodiscard]] static WriteOutcome written(std::string notice) {
        return WriteOutcome(Written{std::move(notice)});
    }
    [[nodiscard]] static WriteOutcome failed(PeripheralError error) { return WriteOutcome(error); }
    [[nodiscard]] static WriteOutcome failed(SideEffect effect) { return WriteOutcome(effect); }
    [[nodiscard]] static WriteOutcome silenced() { return WriteOutcome(Silenced{}); }
    // Written for a success, else failed with the error.
    [[nodiscard]] static WriteOutcome of(const Status& status) {
        return status ? written() : failed(status.error());
    }

    [[nodiscard]] bool isWritten() const { return std::holds_alternative<Written>(value_); }
    [[nodiscard]] bool isSilenced() const { return std::holds_alternative<Silenced>(value_); }
    [[nodiscard]] std::optional<PeripheralError> error() const {
        if (const auto* e = std::get_if<PeripheralError>(&value_)) return *e;
        return std::nullopt;
    }
    // The notice key a written outcome carries; none for every other outcome.
    [[nodiscard]] std::optional<std::string> writtenNotice() const {
        if (const auto* w = std::get_if<Written>(&value_)) return w->notice;
        return std::nullopt;
    }
    [[nodiscard]] std::optional<SideEffect> sideEffect() const {
        if (const auto* e = std::get_if<SideEffect>(&value_)) return *e;
        return std::nullopt;
    }

    friend bool operator==(const WriteOutcome&, const WriteOutcome&) = default;

  private:
    struct Written {
        std::optional<std::string> notice;
        friend bool operator==(const Written&, const Written&) = default;
    };
    struct Silenced {
        friend bool operator==(const Silenced&, const Silenced&) = default;
    };
    using Value = std::variant<Written, PeripheralError, SideEffect, Silenced>;
    explicit WriteOutcome(Value value) : value_(value) {}
    Value value_;
};

}  // namespace cobaltine

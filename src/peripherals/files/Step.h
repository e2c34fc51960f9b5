#pragma once
// Step: one write of one region of device memory, with the driver's operations that read, write
// and settle the region, and the content the driver's plan was computed from.
#include <functional>
#include <optional>
#include <string>

#include "peripherals/Bytes.h"
#include "peripherals/Result.h"

namespace cobaltine {

struct Step {
    // Whether bytes read from the region are a well-formed content of it.
    using IsValid = std::function<bool(const Bytes&)>;
    using Read = std::function<Result<Bytes>()>;
    using Write = std::function<Status(const Bytes&)>;
    // Run after the region changed from the old bytes (second) to the new ones (first).
    using Settle = std::function<Status(const Bytes& now, const Bytes& before)>;
    using Matches = std::function<bool(const Bytes& current, const Bytes& base)>;

    // An empty `settle` means the region needs none; an empty `matches` is byte equality.
    Step(std::string region, Bytes wanted, IsValid isValid, Read read, Write write,
         Settle settle = {}, std::optional<Bytes> base = std::nullopt, Matches matches = {})
        : region(std::move(region)),
          wanted(std::move(wanted)),
          isValid(std::move(isValid)),
          read(std::move(read)),
          write(std::move(write)),
          settle(std::move(settle)),
          base(std::move(base)),
          matches(matches ? std::move(matches)
                          : Matches([](const Bytes& a, const Bytes& b) { return a == b; })) {}

    std::string region;
    Bytes wanted;
    IsValid isValid;
    Read read;
    Write write;
    Settle settle;
    std::optional<Bytes> base;
    Matches matches;

    // A copy with another base (none removes it).
    [[nodiscard]] Step based(std::optional<Bytes> on) const {
        Step copy = *this;
        copy.base = std::move(on);
        return copy;
    }
};

}  // namespace cobaltine

#pragma once
// Secured: the permission to write one region of device memory. Only PersistentStore makes one,
// after it has kept the region's original on disk or proven the region empty.
//
// write() puts a new value into the region and verifies it by reading it back; when the device
// did not take it, the previous content is put back. Only a region that cannot be brought back to
// a known content is reported damaged. It does not touch the journal: a single write outside a
// transaction gets verification and undo, but no crash recovery.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "peripherals/Bytes.h"
#include "peripherals/Result.h"

namespace cobaltine {

class PersistentStore;

class Secured {
  public:
    [[nodiscard]] const std::string& region() const { return region_; }
    // The region's kept original; empty for a region secured as empty.
    [[nodiscard]] const Bytes& original() const { return original_; }

    // Writes `value` over `previous` (the region's content as read before) for any value type
    // with equality: byte regions, a flag, a number, one key's action. `settle` runs as (new,
    // old) after the content changed; `base` is the content the write was planned from, compared
    // with `matches` (equality when empty).
    template <class T>
    [[nodiscard]] Status write(
        const T& value, const T& previous, std::string_view region,
        const std::type_identity_t<std::function<Status(const T&)>>& write,
        const std::type_identity_t<std::function<Result<T>()>>& read,
        const std::type_identity_t<std::function<Status(const T&, const T&)>>& settle = {},
        const std::type_identity_t<std::optional<T>>& base = std::nullopt,
        const std::type_identity_t<std::function<bool(const T&, const T&)>>& matches = {}) const;

    friend bool operator==(const Secured&, const Secured&) = default;

  private:
    friend class PersistentStore;
    Secured(std::string region, Bytes original)
        : region_(std::move(region)), original_(std::move(original)) {}

    std::string region_;
    Bytes original_;
};

template <class T>
Status Secured::write(
    const T& value, const T& previous, std::string_view region,
    const std::type_identity_t<std::function<Status(const T&)>>& write,
    const std::type_identity_t<std::function<Result<T>()>>& read,
    const std::type_identity_t<std::function<Status(const T&, const T&)>>& settle,
    const std::type_identity_t<std::optional<T>>& base,
    const std::type_identity_t<std::function<bool(const T&, const T&)>>& matches) const {
    if (region != region_) return fail(PeripheralError::failure);
    if (base && !(matches ? matches(previous, *base) : previous == *base))
        return fail(PeripheralError::stale);

    const Status written = write(value);
    const Result<T> after = read();
    // Nothing is known of the region; putting anything back would be a guess.
    if (!after) return fail(written ? after.error() : written.error());

    // Puts the previous content back; false when the region cannot be shown to hold it.
    const auto putBack = [&] {
        (void)write(previous);
        const Result<T> back = read();
        return back && *back == previous;
    };

    if (*after == value) {
        if (!written && value == previous) return written;
        // The device holds the new content, whatever its write reported.
        if (!settle) return ok();
        const Status settled = settle(value, previous);
        if (settled) return ok();
        if (value == previous) return settled;
        if (!putBack()) return fail(PeripheralError::damaged);
        // A refusal means the device did not act on the change; the restored content needs no
        // settling. Anything else may have half-applied it, so settle the restored content.
        if (isRefusal(settled.error())) return settled;
        if (!settle(previous, value)) return fail(PeripheralError::damaged);
        return settled;
    }
    if (!(*after == previous) && !putBack()) return fail(PeripheralError::damaged);
    return written ? fail(PeripheralError::unverified) : written;
}

}  // namespace cobaltine

#pragma once
// OriginalStore: what drivers are handed to keep the original bytes of device memory (written
// once) and their write journals (replaced whole). No operation fails visibly: a refused name or
// any file-system failure gives false or none.
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "peripherals/Bytes.h"

namespace cobaltine {

class OriginalStore {
  public:
    virtual ~OriginalStore() = default;

    // Stores the bytes once under the name; true when they are stored (or an item of the same
    // size already is).
    [[nodiscard]] virtual bool keep(ByteView bytes, std::string_view name) = 0;
    // The kept bytes, or none.
    [[nodiscard]] virtual std::optional<Bytes> original(std::string_view name) const = 0;
    // The journal bytes under the name, or none.
    [[nodiscard]] virtual std::optional<Bytes> journal(std::string_view name) const = 0;
    // Replaces the journal under the name; none removes it. True on success. A journal written or
    // removed is on disk when this returns, so journal files change on disk in the order they are
    // set: a journal kept in several files relies on that order.
    [[nodiscard]] virtual bool setJournal(std::optional<ByteView> bytes, std::string_view name) = 0;
    // The names of the items kept that begin with `start`, where the store can list them (every
    // name whose original or journal it gives is among them); none where it cannot, and a caller
    // then asks for each name it looks for. A caller that looks for many names of which few are
    // kept skips the others without a file-system call each.
    [[nodiscard]] virtual std::optional<std::set<std::string>> namesStarting(
        std::string_view /*start*/) const {
        return std::nullopt;
    }
};

}  // namespace cobaltine

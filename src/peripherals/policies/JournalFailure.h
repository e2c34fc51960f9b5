#pragma once
// JournalFailure: why recovering a unit's write journal failed, as the store keeps it per unit in
// its settings (the text form is stored).
#include <array>

#include "peripherals/EnumNames.h"
#include "peripherals/contract/PeripheralError.h"

namespace cobaltine {

enum class JournalFailure {
    // Recovery failed with `stale`: the device's memory matches neither side of the journal, so
    // the journal is taken to belong to another unit.
    foreign,
    // Recovery failed for any other reason.
    unrecovered,
};

template <>
struct EnumNames<JournalFailure> {
    static constexpr std::array cases{
        NamedCase{JournalFailure::foreign, "foreign"},
        NamedCase{JournalFailure::unrecovered, "unrecovered"},
    };
};

// The failure a recovery error stands for.
[[nodiscard]] constexpr JournalFailure journalFailure(PeripheralError error) {
    return error == PeripheralError::stale ? JournalFailure::foreign : JournalFailure::unrecovered;
}

}  // namespace cobaltine

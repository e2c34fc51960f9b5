#pragma once
// ConfirmationKey: what a protocol confirmation is remembered under: the profile, the product and
// a revision text chosen by the caller.
#include <cstddef>
#include <functional>
#include <string>

#include "peripherals/contract/ProductID.h"

namespace cobaltine {

struct ConfirmationKey {
    std::string profile;
    ProductID product;
    std::string revision;

    // "keyboard-3434-a11-" followed by the 16-digit storage key of the revision.
    [[nodiscard]] std::string text() const;

    friend bool operator==(const ConfirmationKey&, const ConfirmationKey&) = default;
};

}  // namespace cobaltine

template <>
struct std::hash<cobaltine::ConfirmationKey> {
    std::size_t operator()(const cobaltine::ConfirmationKey& key) const noexcept;
};

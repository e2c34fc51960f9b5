#pragma once
// Kit and card texts in tests: each key shown as itself, so a test reads which key a control shows.
#include <QString>
#include <string_view>
#include <vector>

#include "app/cards/CardEnvironment.h"

namespace cobaltine {

inline QString keyItself(std::string_view key) {
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

// A card environment that shows keys as themselves and records the store actions it is asked for.
inline CardEnvironment recording(std::vector<StoreAction>& actions) {
    return {.translate = {},
            .kitText = keyItself,
            .requestPermission = {},
            .perform = [&actions](const StoreAction& a) { actions.push_back(a); }};
}

}  // namespace cobaltine

#pragma once
// TextLookup: how a kit widget turns the fixed text keys it shows itself (lock reasons, connection
// names) into the user's language. The application passes its translation lookup; tests pass one
// that returns the key, so they can read which key a widget chose.
#include <QString>
#include <functional>
#include <string_view>

namespace cobaltine {

using TextLookup = std::function<QString(std::string_view key)>;

}  // namespace cobaltine

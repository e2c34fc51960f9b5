#pragma once
// appcast::Reader: reads the releases of an update feed's XML, one parse per reader.
//
// Element names keep their prefix (no namespace processing). An "item" opens a fresh set of
// fields (also inside an open one); the attributes of an "enclosure" inside an item become fields
// under their own names; the text of an element named "sparkle:..." inside an item becomes the
// field of that name, trimmed of whitespace and line ends; a later value replaces an earlier one.
// Closing an item tries AppUpdate::make on its fields and keeps the release it gives. Only
// ordinary character data is collected: a CDATA section adds nothing. No external entity is ever
// loaded.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_updates/AppUpdate.h"

namespace cobaltine::appcast {

class Reader {
  public:
    // The releases of the document, in document order; none when it is not well-formed XML.
    [[nodiscard]] static std::optional<std::vector<AppUpdate>> read(std::string_view xml);

    // The parser's three events.
    void start(std::string_view name, const AppUpdate::Fields& attributes);
    void characters(std::string_view data);
    void end(std::string_view name);

    [[nodiscard]] const std::vector<AppUpdate>& items() const { return items_; }

    // The text without the Unicode whitespace and line ends at both of its ends.
    [[nodiscard]] static std::string_view trimmed(std::string_view text);

  private:
    std::vector<AppUpdate> items_;
    std::optional<AppUpdate::Fields> fields_;  // present inside an item
    std::string text_;                         // since the latest element start
};

}  // namespace cobaltine::appcast

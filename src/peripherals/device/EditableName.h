#pragma once
// EditableName: a device's own name and the longest name it stores, with the rule that decides
// which new names a naming device accepts.
#include <string>
#include <string_view>

namespace cobaltine {

struct EditableName {
    EditableName(std::string value, int maximumBytes)
        : value(std::move(value)), maximumBytes(maximumBytes) {}

    std::string value;  // the current name, UTF-8
    int maximumBytes;   // in UTF-8 bytes; 0 when the name cannot be changed

    [[nodiscard]] bool isEditable() const { return maximumBytes > 0; }
    // A non-empty, valid UTF-8 name within the byte limit and without control characters.
    [[nodiscard]] bool accepts(std::string_view name) const;

    friend bool operator==(const EditableName&, const EditableName&) = default;
};

}  // namespace cobaltine

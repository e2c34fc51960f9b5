#pragma once
// InputSet: one profile or layer of a device's input map. Layer actions, requirement set lists
// and InputTable.set refer to it by `id`, which is unique among the sets of one layout.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace cobaltine {

struct InputSet {
    enum class Kind { profile, layer };

    int id = 0;
    Kind kind = Kind::profile;
    int ordinal = 0;                     // the number shown (profile 1, layer 2)
    std::optional<std::string> label{};  // the device's name for it, if any
    // For a layer, the profile it belongs to. A set whose parent is none or its own id is a
    // top-level set.
    std::optional<int> parent{};

    [[nodiscard]] bool isTopLevel() const { return !parent || *parent == id; }

    friend bool operator==(const InputSet&, const InputSet&) = default;
};

}  // namespace cobaltine

template <>
struct std::hash<cobaltine::InputSet> {
    std::size_t operator()(const cobaltine::InputSet& set) const noexcept {
        std::size_t h = std::hash<int>{}(set.id);
        h = h * 31 + std::to_underlying(set.kind);
        h = h * 31 + std::hash<int>{}(set.ordinal);
        h = h * 31 + (set.label ? std::hash<std::string>{}(*set.label) + 1 : 0);
        h = h * 31 + (set.parent ? std::hash<int>{}(*set.parent) + 1 : 0);
        return h;
    }
};

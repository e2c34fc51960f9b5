#pragma once
// Small list helpers the value types share (libstdc++ 12 has no std::ranges::contains).
#include <algorithm>
#include <vector>

namespace cobaltine {

template <class T>
[[nodiscard]] bool contains(const std::vector<T>& list, const T& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The values sorted ascending without duplicates.
template <class T>
[[nodiscard]] std::vector<T> sortedUnique(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

}  // namespace cobaltine

#pragma once
// Where two drawings of a widget differ, column by column: what one draws and the other does not
// (a text, an icon, a menu arrow).
#include <QImage>
#include <optional>
#include <utility>

namespace cobaltine::testing {

// The leftmost and rightmost columns where the two images differ; none when they do not.
inline std::optional<std::pair<int, int>> differingColumns(const QImage& one,
                                                           const QImage& other) {
    std::optional<std::pair<int, int>> columns;
    for (int x = 0; x < one.width(); ++x)
        for (int y = 0; y < one.height(); ++y)
            if (one.pixel(x, y) != other.pixel(x, y)) {
                if (!columns) columns = std::pair(x, x);
                columns->second = x;
                break;
            }
    return columns;
}

}  // namespace cobaltine::testing

#include "app/kit/TrayToolTip.h"

namespace cobaltine {

TrayToolTip TrayToolTip::of(const Icon& icon, std::span<const QString> names, const Line& line) {
    TrayToolTip toolTip{applicationName, {}};
    std::vector<QString> texts = icon.levels;
    if (texts.empty() && !icon.title.isEmpty()) texts.push_back(icon.title.trimmed());
    // Levels and a title are only made from readings, one text per reading, so the names line
    // up with them.
    for (std::size_t i = 0; i < texts.size() && i < names.size(); ++i)
        toolTip.lines.push_back(line(names[i], texts[i]));
    return toolTip;
}

QString TrayToolTip::text() const {
    QString text = title;
    for (const QString& line : lines)
        text += QChar(u'\n') + line;
    return text;
}

}  // namespace cobaltine

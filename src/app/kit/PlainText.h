#pragma once
// Texts that come from a device or its state (names, host names, firmware text) may look like
// markup. Qt reads such text as rich text in labels and tooltips, and rich text can load local
// files as images, so every kit widget shows outside text as plain text. These helpers are the
// only way kit widgets put text into a label or a tooltip.
#include <QLabel>
#include <QString>

namespace cobaltine {

// A tooltip that shows `text` literally: escaped and wrapped so that Qt reads it as rich text
// whose visible content is exactly `text`. An empty text gives an empty tooltip (none shown).
[[nodiscard]] QString plainToolTip(const QString& text);

// Sets a label's text and keeps it plain.
void setPlainText(QLabel& label, const QString& text);

}  // namespace cobaltine

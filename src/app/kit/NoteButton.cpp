#include "app/kit/NoteButton.h"

#include <algorithm>

#include "app/kit/KitFont.h"

namespace cobaltine {

NoteButton::NoteButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setFont(kitFont(11));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QSize NoteButton::sizeHint() const {
    QSize hint = QPushButton::sizeHint();
    // The text is centred: as wide as the text and its room on both sides, at the least.
    const int text = fontMetrics().size(Qt::TextShowMnemonic, this->text()).width();
    hint.setWidth(std::max(hint.width(), text + 2 * textRoom));
    return hint;
}

QSize NoteButton::minimumSizeHint() const {
    return sizeHint();
}

}  // namespace cobaltine

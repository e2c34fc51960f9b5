#pragma once
// NoteButton: the small action button of a device's notes and notices (recover, set aside,
// restore): its text at 11 points with room on either side, never squeezed below that. The
// platform's push button leaves a few pixels between its text and its frame, so a long label
// ("Beiseitelegen") filled it edge to edge.
#include <QPushButton>

namespace cobaltine {

class NoteButton : public QPushButton {
  public:
    // Between the text and either edge of the button.
    static constexpr int textRoom = 10;

    explicit NoteButton(const QString& text, QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
};

}  // namespace cobaltine

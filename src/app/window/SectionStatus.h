#pragma once
// SectionStatus: the head of a device page in the main window: the device's notes for the section,
// one card each, and, when a capability of the section could not be read, a card saying so in
// red. Each part is hidden while it has nothing to show.
#include <QWidget>
#include <vector>

#include "app/panel/SectionNotes.h"

class QLabel;

namespace cobaltine {

class Card;

class SectionStatus : public QWidget {
  public:
    SectionStatus(SectionNotes::Read read, SectionNotes::Perform perform, Confirm confirm,
                  QWidget* parent = nullptr);

    void update(std::vector<DeviceNote> notes, bool isUnreadable);

    [[nodiscard]] SectionNotes* notes() const { return notes_; }
    // The red card; hidden while the section was read.
    [[nodiscard]] Card* unreadableCard() const { return unreadable_; }

    static constexpr double unreadableTextSize = 13;

  private:
    SectionNotes* notes_;
    Card* unreadable_;
    QLabel* unreadableText_;
};

}  // namespace cobaltine

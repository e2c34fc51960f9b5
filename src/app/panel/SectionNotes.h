#pragma once
// SectionNotes: a device's notes, either as one card each (the main window) or as a compact list
// (the panel), with the ways out of a pending write journal: recover it, or set it aside after a
// confirmation. It reads the store's state through `read` at every render and again when the
// set-aside is confirmed, which sets aside nothing unless the device selected when the dialog
// opened is still selected; the buttons are disabled while the store is busy.
#include <QWidget>
#include <functional>
#include <vector>

#include "app/panel/Confirmation.h"
#include "app/panel/NoteRows.h"

class QPushButton;
class QVBoxLayout;

namespace cobaltine {

class SectionNotes : public QWidget {
  public:
    using Read = std::function<NotesContext()>;
    using Perform = std::function<void(const StoreAction&)>;
    enum class Form { compact, full };

    SectionNotes(Form form, Read read, Perform perform, Confirm confirm = confirmDestructive,
                 QWidget* parent = nullptr);

    // Shows these notes, reading the store again.
    void setNotes(std::vector<DeviceNote> notes);

    // The buttons of the rows shown, in order (for tests).
    [[nodiscard]] std::vector<QPushButton*> buttons() const;

  private:
    void render();
    void setAside();

    Form form_;
    Read read_;
    Perform perform_;
    Confirm confirm_;
    std::vector<DeviceNote> notes_;
    QVBoxLayout* stack_;
    bool settingAside_ = false;
};

}  // namespace cobaltine

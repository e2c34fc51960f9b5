#pragma once
// Notice: the files the program cannot use and the store's pending notice for the selected device
// in red, and the button that restores the device's original settings after a confirmation when
// its originals can be restored. With none of these it shows nothing, unless it holds the button's
// place: above a view that must not move under the pointer when the offer appears (it comes seconds
// after a write), the place is kept empty while the device keeps originals. The button is disabled
// while the store is busy. The restore goes to the selected device: a confirmation restores nothing
// unless the device selected when the dialog opened is still the selected one.
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/panel/Confirmation.h"
#include "app/state/StoreAction.h"
#include "store/FileNotice.h"

class QPushButton;
class QVBoxLayout;

namespace cobaltine {

struct NoticeContext {
    // The files that cannot be read or saved, each named with why and what is done meanwhile.
    std::vector<FileNotice> files = {};
    std::optional<std::string> notice = {};  // the key of the selected device's notice
    bool canRestore = false;                 // the selected link's device can restore its originals
    bool isBusy = false;
    // A restore was asked for and has not ended: the button is disabled, with a line saying so.
    bool isRestoring = false;
    // The restore button's place is kept while it is not offered (the device keeps originals,
    // so a write may make it appear).
    bool holdsRestorePlace = false;

    friend bool operator==(const NoticeContext&, const NoticeContext&) = default;
};

class Notice : public QWidget {
  public:
    using Perform = std::function<void(const StoreAction&)>;

    // `size`: the notice text's size in points; `selection` reads the store's selected device.
    Notice(double size, Perform perform, ReadSelection selection,
           Confirm confirm = confirmDestructive, QWidget* parent = nullptr);

    void setContext(const NoticeContext& context);

    [[nodiscard]] QPushButton* restoreButton() const { return restore_; }

  private:
    void confirmRestore();

    double size_;
    Perform perform_;
    ReadSelection selection_;
    Confirm confirm_;
    QVBoxLayout* stack_;
    QPushButton* restore_ = nullptr;
    bool confirming_ = false;
};

}  // namespace cobaltine

#pragma once
// GeneralView: the general settings page. The first card ("nav.general"): the login item,
// battery percentages, the low-battery threshold, software remapping, the interface language
// and the appearance; the second ("updates.title"): the update status with the check button
// (and the download button while a release is available), automatic checking and the
// explanation, or, in a program built outside a package, which checks nothing, only the text
// that updates come with the packages. The confirmation of a manual check is shown exactly while
// `Updates::isConfirming` holds, whoever raised it, in a packaged program; closing it clears it.
// Every value read while rendering is tracked, and a change renders the page again on the next
// turn. Showing the page reads the login item again.
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <string>

#include "app/kit/Dropdown.h"
#include "app/kit/Segmented.h"
#include "app/window/GeneralViewModel.h"
#include "app/window/QueuedRender.h"
#include "store/Observation.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace cobaltine {

class KitLabel;
class ToggleRow;

class GeneralView : public QWidget {
  public:
    using LanguageChoice = Dropdown<std::optional<std::string>>;

    explicit GeneralView(GeneralViewModel::Services services, QWidget* parent = nullptr);
    ~GeneralView() override;

    [[nodiscard]] GeneralViewModel& model() { return model_; }
    // Builds the content again from the model.
    void render();

    // The controls of the current content, for tests.
    struct Controls {
        ToggleRow* login = nullptr;
        ToggleRow* percent = nullptr;
        Segmented<int>* threshold = nullptr;
        ToggleRow* software = nullptr;
        LanguageChoice* language = nullptr;
        Segmented<Preferences::Appearance>* appearance = nullptr;
        KitLabel* status = nullptr;  // none while idle
        QPushButton* check = nullptr;
        QPushButton* download = nullptr;  // only while a release is available
        ToggleRow* automatic = nullptr;
        // In place of the check and its controls, where the program checks nothing.
        KitLabel* withPackages = nullptr;
    };
    [[nodiscard]] const Controls& controls() const { return controls_; }
    // The confirmation while it is shown.
    [[nodiscard]] QMessageBox* alert() const { return alert_.data(); }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    [[nodiscard]] QWidget* preferencesCard();
    [[nodiscard]] QWidget* updatesCard();
    // Shows or closes the confirmation as `isConfirming` says.
    void followConfirmation();

    GeneralViewModel model_;
    QVBoxLayout* stack_ = nullptr;
    QWidget* content_ = nullptr;
    Controls controls_;
    QPointer<QMessageBox> alert_;
    Tracking tracking_;
    QueuedRender later_{this, [this] { render(); }};
};

}  // namespace cobaltine

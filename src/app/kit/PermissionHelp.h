#pragma once
// PermissionHelp: the window that says what one permission is for here and how to grant it: the
// text of "permission.help." and the pane's anchor. For input monitoring and accessibility, both
// granted by the project's udev rule, the text names the rule where it is installed, or gives the
// commands that install it (the ".install" text) when no folder of udev rules holds it. One
// window, not modal, closed by its Close button or Escape; presenting it again shows the new
// text and raises it.
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <filesystem>
#include <vector>

#include "app/kit/SystemSettings.h"

namespace cobaltine {

class PermissionHelp : public QWidget {
  public:
    static constexpr const char* ruleName = "70-cobaltine.rules";

    // The folders udev reads rules from: the administrator's, then the packages'.
    [[nodiscard]] static std::vector<std::filesystem::path> systemRuleFolders();

    // The help text of a pane, looking for the rule in `ruleFolders`.
    [[nodiscard]] static QString text(SystemSettings::Pane pane,
                                      const std::vector<std::filesystem::path>& ruleFolders);

    // Shows the one window with the pane's text, made on first need, and raises it.
    static void present(
        SystemSettings::Pane pane,
        const std::vector<std::filesystem::path>& ruleFolders = systemRuleFolders());
    // The window, when it has been made and not closed.
    [[nodiscard]] static PermissionHelp* current();

    [[nodiscard]] QString shownText() const { return body_->text(); }
    [[nodiscard]] QPushButton* closeButton() const { return close_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    PermissionHelp();
    QLabel* body_;
    QPushButton* close_;
};

}  // namespace cobaltine

#pragma once
// PermissionsView: the permissions page. One card, "nav.permissions", with a row per permission
// (input monitoring, accessibility, Bluetooth) divided by half-opaque lines: the title and its
// explanation, and at the trailing side either the granted label with a check mark or the
// request button. The shell calls `recheck` each time the application becomes active.
#include <QWidget>
#include <vector>

#include "app/window/PermissionsViewModel.h"
#include "app/window/QueuedRender.h"
#include "store/Observation.h"

class QPushButton;
class QVBoxLayout;

namespace cobaltine {

class KitLabel;

class PermissionsView : public QWidget {
  public:
    explicit PermissionsView(SystemPermissions permissions, QWidget* parent = nullptr);

    [[nodiscard]] PermissionsViewModel& model() { return model_; }
    // Checks the three permissions again and shows what was found.
    void recheck();

    // What a row shows at its trailing side: the request button or the granted label.
    struct RowControls {
        QPushButton* request = nullptr;
        KitLabel* granted = nullptr;
    };
    [[nodiscard]] const std::vector<RowControls>& rowControls() const { return controls_; }

  protected:
    // The granted marks are drawn in the scheme's secondary colour: an appearance switched while
    // running draws them anew.
    void changeEvent(QEvent* event) override;

  private:
    // Builds the content again; texts and colours read here are tracked, and a change of them
    // renders again on the next turn.
    void render();
    [[nodiscard]] QWidget* card();

    PermissionsViewModel model_;
    QVBoxLayout* stack_ = nullptr;
    QWidget* content_ = nullptr;
    std::vector<RowControls> controls_;
    Tracking tracking_;
    QueuedRender later_{this, [this] { render(); }};
};

}  // namespace cobaltine

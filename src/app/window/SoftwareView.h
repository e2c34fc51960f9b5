#pragma once
// SoftwareView: the software remapping page. The explanation; while remapping is blocked, the
// notice with the button that shows how to grant access; and the buttons card, one row per
// button 2 to 7 with its name, the summary of its action (with a change or finish button) and
// the choice of its kind. Keys pressed while a shortcut or macro records are taken through the
// application's KeyDownMonitor and reach no other view. Made anew each time the page is shown,
// which rechecks the remapper; hiding the page ends a recording.
#include <QWidget>
#include <optional>

#include "app/platform/KeyDownMonitor.h"
#include "app/window/SoftwareViewModel.h"
#include "store/Observation.h"

class QVBoxLayout;

namespace cobaltine {

class SoftwareView : public QWidget {
  public:
    explicit SoftwareView(SoftwareRemapper& remapper, QWidget* parent = nullptr);
    ~SoftwareView() override;

    [[nodiscard]] SoftwareViewModel& model() { return model_; }
    // What a row's choice or change button does: recording starts taking keys at once.
    void choose(SoftwareViewModel::Kind kind, int button);
    // Builds the content again from the model.
    void render();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    // Renders on the next turn: a control may not be replaced inside its own signal.
    void renderLater();
    // The key-down handler is installed exactly while a recording runs.
    void followRecording();

    SoftwareViewModel model_;
    QVBoxLayout* stack_ = nullptr;
    QWidget* content_ = nullptr;
    Tracking tracking_;
    std::optional<KeyDownMonitor::Token> monitor_;
    bool isRenderQueued_ = false;
};

}  // namespace cobaltine

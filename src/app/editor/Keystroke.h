#pragma once
// Keystroke: the editor of a keystroke (a key action or a hold-tap's key): a switch per modifier
// when the device allows modifiers, a list of the keys the device can send, and a switch that
// captures the next key pressed in the active window. It shows what its owner stores: every
// change goes through `put`, and the owner shows the stored keystroke again with `setKeystroke`.
#include <QComboBox>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "app/editor/KeyCapture.h"
#include "app/kit/AccentToggle.h"
#include "app/kit/KitLabel.h"
#include "peripherals/input/InputLayout.h"

class QHBoxLayout;

namespace cobaltine {

class Keystroke : public QWidget {
  public:
    using Put = std::function<void(std::uint8_t modifiers, std::uint8_t usage)>;

    Keystroke(InputLayout layout, std::uint8_t modifiers, std::uint8_t usage, Put put,
              QWidget* parent = nullptr);

    void setKeystroke(InputLayout layout, std::uint8_t modifiers, std::uint8_t usage);

    // Clears the refusal and captures in the application's active window.
    void start();

    [[nodiscard]] KeyCapture& capture() { return capture_; }
    // The modifier switches in order (⌃ ⇧ ⌥ ⌘); empty when modifiers are not allowed.
    [[nodiscard]] const std::vector<AccentToggle*>& modifierSwitches() const { return switches_; }
    [[nodiscard]] QComboBox* keyPicker() const { return picker_; }
    [[nodiscard]] AccentToggle* captureSwitch() const { return captureSwitch_; }
    // Shown only after a refused capture.
    [[nodiscard]] KitLabel* refusal() const { return refusal_; }

  protected:
    void hideEvent(QHideEvent* event) override;

  private:
    void rebuild();
    void showModifiers();
    void showCaptureState();

    InputLayout layout_;
    std::uint8_t modifiers_;
    std::uint8_t usage_;
    Put put_;
    KeyCapture capture_;
    bool isRefused_ = false;

    QHBoxLayout* row_;
    std::vector<AccentToggle*> switches_;
    QComboBox* picker_;
    AccentToggle* captureSwitch_;
    KitLabel* refusal_;
};

}  // namespace cobaltine

#pragma once
// PanelFooter: the panel's footer: the brand link, the inputs button (when the selected device
// has assignable inputs) and the software button (while remapping is on), then the settings
// button and the pin at the far end. A redraw makes the buttons anew only when one comes, goes or
// changes its entry; the pin follows the pin flag in place.
#include <QWidget>
#include <functional>
#include <optional>

#include "app/state/InputsEntry.h"
#include "app/state/MainSection.h"

class QHBoxLayout;

namespace cobaltine {

class SymbolButton;

class PanelFooter : public QWidget {
  public:
    using Open = std::function<void(const MainSection&)>;

    // `togglePin` flips the pin flag.
    PanelFooter(Open open, std::function<void()> togglePin, QWidget* parent = nullptr);

    void update(std::optional<InputsEntry> inputs, bool hasSoftware, bool isPinned);

    [[nodiscard]] SymbolButton* pinButton() const { return pin_; }

  private:
    struct Shape {
        std::optional<InputsEntry> inputs;
        bool hasSoftware = false;
        friend bool operator==(const Shape&, const Shape&) = default;
    };
    void build(const Shape& shape);

    Open open_;
    std::function<void()> togglePin_;
    QHBoxLayout* row_;
    std::optional<Shape> shape_;
    SymbolButton* pin_ = nullptr;
};

}  // namespace cobaltine

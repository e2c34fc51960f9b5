#pragma once
// Dropdown: a choice among a list shown as the platform's pop-up button. Its title is kept for
// accessibility only. The entry whose value equals the selection is marked, and none when the
// selection is absent or matches no option; picking an entry calls `select` with its value, and
// the marked entry still follows the selection the caller passes back.
#include <QComboBox>
#include <functional>
#include <optional>
#include <vector>

#include "app/kit/ChoiceOption.h"
#include "app/kit/KitFont.h"

namespace cobaltine {

template <class Value>
class Dropdown : public QComboBox {
  public:
    using Options = std::vector<ChoiceOption<Value>>;

    Dropdown(const QString& label, Options options, std::optional<Value> selection,
             std::function<void(const Value&)> select, QWidget* parent = nullptr)
        : QComboBox(parent), options_(std::move(options)), select_(std::move(select)) {
        setAccessibleName(label);
        setFont(kitFont(11));  // the small control size
        setSizeAdjustPolicy(QComboBox::AdjustToContents);
        // Combo box entries are plain text, whatever they hold.
        addItems(labelsOf(options_));
        setSelection(selection);
        QObject::connect(this, &QComboBox::activated, this, [this](int index) {
            const auto at = static_cast<std::size_t>(index);
            if (index < 0 || at >= options_.size()) return;
            const Value picked = options_[at].value;
            showSelection();  // the caller decides whether the pick becomes the selection
            if (select_) select_(picked);
        });
    }

    void setSelection(const std::optional<Value>& selection) {
        selection_ = selection;
        showSelection();
    }

  private:
    void showSelection() { setCurrentIndex(indexOf(options_, selection_).value_or(-1)); }

    Options options_;
    std::optional<Value> selection_;
    std::function<void(const Value&)> select_;
};

}  // namespace cobaltine

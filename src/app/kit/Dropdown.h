#pragma once
// Dropdown: a choice among a list shown as the platform's pop-up button. Its title is kept for
// accessibility only. The entry whose value equals the selection is marked, and none when the
// selection is absent or matches no option; picking an entry calls `select` with its value, and
// the marked entry still follows the selection the caller passes back.
#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <algorithm>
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

    // The pop-up list is made when it first opens. QComboBox makes it at every font change, to
    // hand it the font, and when asked to fit its entries; a font is set on every dropdown as it
    // is built, so each would otherwise keep a list view, its frame and scroll bars for a list
    // most are never opened for. Qt 6.8 and later make it themselves as soon as an entry becomes
    // the current one, so there every dropdown has its list from the start, and the font it
    // gets here again when it opens is the one it already has.
    void showPopup() override {
        QAbstractItemView* list = view();  // makes the list
        list->window()->setFont(font());
        list->doItemsLayout();
        QComboBox::showPopup();
    }

    [[nodiscard]] bool hasPopupList() const { return findChild<QAbstractItemView*>() != nullptr; }

    // Fits its widest entry in its current font, as Qt's "adjust to contents" does, without the
    // list that policy makes.
    [[nodiscard]] QSize sizeHint() const override {
        const QFontMetrics metrics = fontMetrics();
        int width = count() == 0 ? 7 * metrics.horizontalAdvance(QLatin1Char('x')) : 0;
        for (int i = 0; i < count(); ++i)
            width = std::max(width, metrics.boundingRect(itemText(i)).width());
        const int height = std::max(metrics.height(), 14) + 2;
        QStyleOptionComboBox option;
        initStyleOption(&option);
        return style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(width, height), this);
    }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::FontChange && !hasPopupList()) {
            QWidget::changeEvent(event);  // the size follows the font by itself
            return;
        }
        QComboBox::changeEvent(event);
    }

  private:
    void showSelection() { setCurrentIndex(indexOf(options_, selection_).value_or(-1)); }

    Options options_;
    std::optional<Value> selection_;
    std::function<void(const Value&)> select_;
};

}  // namespace cobaltine

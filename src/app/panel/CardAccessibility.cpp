/*
 * Lets assistive technology move a panel card through two extra named actions.
 * makeAccessiblyMovable tags a widget with its card as an int property; when Qt asks for an
 * accessible interface, the factory reads the tag back and builds one that forwards the actions to
 * the parent CardColumn.
 */
#include "app/panel/CardAccessibility.h"

#include <QAccessibleWidget>

#include "app/localization/Tr.h"
#include "app/panel/CardColumn.h"

namespace cobaltine {

namespace {

constexpr const char* cardProperty = "cobaltine.movableCard";

class MovableCardAccessible : public QAccessibleWidget {
  public:
    MovableCardAccessible(QWidget* widget, PanelCard card)
        : QAccessibleWidget(widget, QAccessible::Grouping), card_(card) {}

    [[nodiscard]] QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        names << cobaltine::tr("card.moveUp") << cobaltine::tr("card.moveDown");
        return names;
    }

    void doAction(const QString& name) override {
        // With any parent other than a CardColumn, both names fall through to the base class, as
        // does a name that differs from the text in the current language.
        auto* column = dynamic_cast<CardColumn*>(widget()->parentWidget());
        if (column != nullptr && name == cobaltine::tr("card.moveUp")) {
            column->move(card_, CardMove::up);
        } else if (column != nullptr && name == cobaltine::tr("card.moveDown")) {
            column->move(card_, CardMove::down);
        } else {
            QAccessibleWidget::doAction(name);
        }
    }

  private:
    PanelCard card_;
};

QAccessibleInterface* movableCardFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) return nullptr;
    const QVariant card = widget->property(cardProperty);
    // An untagged widget yields null, which leaves it to Qt's other factories.
    if (!card.isValid()) return nullptr;
    return new MovableCardAccessible(widget, static_cast<PanelCard>(card.toInt()));
}

}  // namespace

void makeAccessiblyMovable(QWidget& widget, PanelCard card) {
    static const bool installed = [] {
        QAccessible::installFactory(movableCardFactory);
        return true;
    }();
    (void)installed;
    widget.setProperty(cardProperty, static_cast<int>(card));
}

}  // namespace cobaltine

/*
 * Empties the layout front to back, deleting each item at once but leaving its widget to the event
 * loop.
 */
#include "app/panel/ClearLater.h"

#include <QAbstractButton>
#include <QLayout>
#include <QWidget>

namespace cobaltine {

void clearLater(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            for (QAbstractButton* button : old->findChildren<QAbstractButton*>()) {
                button->setProperty("stale", true);
            }
            old->setProperty("stale", true);
            old->deleteLater();
        }
        // A widget's item does not own the widget, which lives on until its deferred deletion.
        delete item;
    }
}

}  // namespace cobaltine

#include "app/panel/Confirmation.h"

#include <QColor>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace cobaltine {

bool confirmDestructive(QWidget* parent, const QString& title, const QString& action) {
    // On the heap: the parent, and with it the dialog, may be deleted by a redraw while the
    // dialog is open.
    const QPointer<QMessageBox> box = new QMessageBox(parent);
    box->setTextFormat(Qt::PlainText);
    box->setText(title);
    box->setIcon(QMessageBox::Warning);
    QPushButton* confirm = box->addButton(action, QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    box->exec();
    if (box.isNull()) return false;
    const bool confirmed = box->clickedButton() == confirm;
    delete box.data();
    return confirmed;
}

bool isStillSelected(const std::optional<std::string>& askedAbout,
                     const std::optional<std::string>& selected) {
    return askedAbout.has_value() && askedAbout == selected;
}

QColor warningRed() {
    return QColor(255, 59, 48);
}

}  // namespace cobaltine

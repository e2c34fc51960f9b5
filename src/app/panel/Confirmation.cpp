#include "app/panel/Confirmation.h"

#include <QColor>
#include <QMessageBox>
#include <QPushButton>

namespace cobaltine {

bool confirmDestructive(QWidget* parent, const QString& title, const QString& action) {
    QMessageBox box(parent);
    box.setTextFormat(Qt::PlainText);
    box.setText(title);
    box.setIcon(QMessageBox::Warning);
    QPushButton* confirm = box.addButton(action, QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == confirm;
}

QColor warningRed() {
    return QColor(255, 59, 48);
}

}  // namespace cobaltine

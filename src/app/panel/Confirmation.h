#pragma once
// The confirmation of an action that cannot be undone: a dialog titled with the question whose
// confirming button (the action's own title) has the destructive role, beside Cancel. Returns
// whether the user confirmed. Widgets take it as a function so tests can answer for the user.
#include <QColor>
#include <QString>
#include <functional>

class QWidget;

namespace cobaltine {

using Confirm = std::function<bool(QWidget* parent, const QString& title, const QString& action)>;

// Shows the dialog modally and waits for the answer.
[[nodiscard]] bool confirmDestructive(QWidget* parent, const QString& title, const QString& action);

// The standard red of warnings.
[[nodiscard]] QColor warningRed();

}  // namespace cobaltine

#pragma once
// The confirmation of an action that cannot be undone: a dialog titled with the question whose
// confirming button (the action's own title) has the destructive role, beside Cancel. Returns
// whether the user confirmed. Widgets take it as a function so tests can answer for the user.
//
// The store's actions behind these dialogs go to whichever device is selected when they are
// performed. A confirmation therefore reads the selection when it opens and acts only when the
// same device is still selected as the user confirms: the device asked about may have left
// meanwhile and the selection fallen to another one.
#include <QColor>
#include <QString>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace cobaltine {

using Confirm = std::function<bool(QWidget* parent, const QString& title, const QString& action)>;

// Reads the id of the store's selected device; none while no device is selected.
using ReadSelection = std::function<std::optional<std::string>()>;

// Shows the dialog modally and waits for the answer. A dialog whose parent goes while it is open
// closes, answering no.
[[nodiscard]] bool confirmDestructive(QWidget* parent, const QString& title, const QString& action);

// Whether an action confirmed for the device selected when its dialog opened (`askedAbout`) may
// go to the device selected now: a device was selected then, and it still is.
[[nodiscard]] bool isStillSelected(const std::optional<std::string>& askedAbout,
                                   const std::optional<std::string>& selected);

// The standard red of warnings.
[[nodiscard]] QColor warningRed();

}  // namespace cobaltine

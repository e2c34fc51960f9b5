#pragma once
// Empties a layout whose widgets may hold the button whose click is being handled: they are
// hidden at once, marked stale (so tests looking for the shown buttons skip them) and deleted
// when control returns to the event loop.
class QLayout;

namespace cobaltine {

void clearLater(QLayout* layout);

}  // namespace cobaltine

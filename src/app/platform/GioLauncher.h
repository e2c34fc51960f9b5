#pragma once
// GioLauncher: starts an application from its desktop entry through GIO, which runs the entry's
// Exec line itself (never through a shell). GIO and GObject, with the libraries they pull in
// (about 1 MB of an idle program's resident set), are loaded on the first launch rather than at
// start: most users never assign an application to a button.
#include <string>

namespace cobaltine {

class GioLauncher {
  public:
    enum class Outcome { started, notAnApplication, failed, unavailable };

    struct Result {
        Outcome outcome;
        std::string reason;  // GIO's message when it failed, or why GIO could not be loaded
    };

    // Loads GIO once (later calls reuse it) and starts the desktop entry at `path`.
    [[nodiscard]] static Result launch(const std::string& path);
};

}  // namespace cobaltine

#pragma once
// DisplayCheck: whether the windowing platform Qt will pick can be opened here. Qt aborts when it
// cannot reach its platform, so the program asks this before it makes its application object and
// otherwise stops with a message that says how to run it under a virtual display, without a
// session bus.
//
// The platform is the one a `-platform` argument names, else QT_QPA_PLATFORM (names separated by
// ";", tried in turn, each possibly followed by ":options"), else the desktop's. xcb needs an X
// display (DISPLAY, or a `-display` argument), wayland needs WAYLAND_DISPLAY, and any other named
// platform (offscreen, vnc, ...) needs neither; the desktop's needs one of the two displays.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cobaltine {

class DisplayCheck {
  public:
    // The value of an environment variable; none when it is unset or empty.
    using Environment = std::function<std::optional<std::string>(std::string_view)>;

    [[nodiscard]] static Environment processEnvironment();

    // `arguments` are the program's, its own path first.
    [[nodiscard]] static bool canOpen(const Environment& environment,
                                      const std::vector<std::string>& arguments);

    // The lines the program prints when it cannot, in the interface language; `command` is how
    // to start it again, the program first, each word quoted for the shell in the line.
    [[nodiscard]] static std::string message(const std::vector<std::string>& command);
};

}  // namespace cobaltine

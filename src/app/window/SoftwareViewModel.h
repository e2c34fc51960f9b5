#pragma once
// SoftwareViewModel: what the software remapping page shows and does, without widgets. It lists
// the buttons 2 to 7 with the kind of their action and a summary, chooses a kind for a button,
// and records a shortcut or a macro from the keys pressed while the page is shown. Only one
// recording exists at a time: choosing anything, or leaving the page, ends it, saving a macro
// that has strokes. A recorded shortcut or macro that the remapper would refuse (a key outside
// the accepted set) keeps the button's previous action, as Escape does for a shortcut.
// Main executor only.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/inputs/KeyStroke.h"
#include "app/shell/SoftwareRemapper.h"
#include "peripherals/EnumNames.h"

namespace cobaltine {

class SoftwareViewModel {
  public:
    enum class Kind {
        none,
        missionControl,
        showDesktop,
        applicationWindows,
        application,
        shortcut,
        macro
    };

    struct Recording {
        int button = 0;
        bool isMacro = false;
        std::vector<KeyStroke> strokes;  // of a macro, so far
        friend bool operator==(const Recording&, const Recording&) = default;
    };

    // What a row shows beside its choice.
    struct Summary {
        enum class Control { none, change, finish };
        std::string text;     // shown as it stands
        std::string textKey;  // else this translation key, when not empty
        Control control = Control::none;
        friend bool operator==(const Summary&, const Summary&) = default;
    };

    struct Row {
        int button = 0;
        std::string nameKey;  // "software.middle", else "software.button" with `nameNumber`
        int nameNumber = 0;   // the button's number plus one
        Kind kind = Kind::none;
        Summary summary;
        friend bool operator==(const Row&, const Row&) = default;
    };

    // Asks the user for an application; none when cancelled.
    using PickApplication = std::function<std::optional<std::string>()>;

    static constexpr int escapeKey = 1;  // KEY_ESC

    SoftwareViewModel(SoftwareRemapper& remapper, PickApplication pickApplication);

    [[nodiscard]] std::vector<Row> rows() const;
    [[nodiscard]] bool needsPermission() const { return remapper_.needsPermission(); }
    [[nodiscard]] const std::optional<Recording>& recording() const { return recording_; }

    [[nodiscard]] static Kind kindOf(const std::optional<SoftwareAction>& action);

    void choose(Kind kind, int button);
    // A key pressed while recording; true when it was taken (every key is, while recording).
    bool keyDown(const KeyStroke& stroke);
    // Ends any recording, saving a macro that has strokes.
    void stopRecording();
    // The page was shown, or the application became active while it is.
    void shown() { remapper_.recheck(); }

  private:
    // Sets the recorded action when the remapper accepts it; else keeps the previous one.
    void save(int button, const SoftwareAction& action);

    SoftwareRemapper& remapper_;
    PickApplication pickApplication_;
    std::optional<Recording> recording_;
};

template <>
struct EnumNames<SoftwareViewModel::Kind> {
    using K = SoftwareViewModel::Kind;
    static constexpr std::array cases{
        NamedCase{K::none, "none"},
        NamedCase{K::missionControl, "missionControl"},
        NamedCase{K::showDesktop, "showDesktop"},
        NamedCase{K::applicationWindows, "applicationWindows"},
        NamedCase{K::application, "application"},
        NamedCase{K::shortcut, "shortcut"},
        NamedCase{K::macro, "macro"},
    };
};

}  // namespace cobaltine

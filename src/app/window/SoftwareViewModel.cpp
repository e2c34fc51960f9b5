/*
 * Turns the remapper's stored actions and the recording in progress into rows, and turns choices
 * and key strokes into stored actions. choose() either writes to the remapper or opens recording_,
 * which keyDown() feeds. Recorded actions reach the remapper through save(). Rows are worked out
 * anew on each call, so the remapper stays the one place where actions are kept.
 */
#include "app/window/SoftwareViewModel.h"

#include "app/inputs/DesktopEntry.h"

namespace cobaltine {

namespace {

// Labels "A" and "B" give "A B"; no strokes give an empty text.
std::string joinedLabels(const std::vector<KeyStroke>& strokes) {
    std::string text;
    for (const KeyStroke& stroke : strokes) {
        if (!text.empty()) text += ' ';
        text += stroke.label;
    }
    return text;
}

}  // namespace

SoftwareViewModel::SoftwareViewModel(SoftwareRemapper& remapper, PickApplication pickApplication)
    : remapper_(remapper), pickApplication_(std::move(pickApplication)) {}

SoftwareViewModel::Kind SoftwareViewModel::kindOf(const std::optional<SoftwareAction>& action) {
    if (!action) return Kind::none;
    return std::visit(
        []<class Case>(const Case&) {
            // The last branch takes whatever is not named before it, so a new case of
            // SoftwareAction would show as a macro until it gets a branch of its own.
            if constexpr (std::is_same_v<Case, SoftwareAction::MissionControl>)
                return Kind::missionControl;
            else if constexpr (std::is_same_v<Case, SoftwareAction::ShowDesktop>)
                return Kind::showDesktop;
            else if constexpr (std::is_same_v<Case, SoftwareAction::ApplicationWindows>)
                return Kind::applicationWindows;
            else if constexpr (std::is_same_v<Case, SoftwareAction::Application>)
                return Kind::application;
            else if constexpr (std::is_same_v<Case, SoftwareAction::Shortcut>)
                return Kind::shortcut;
            else
                return Kind::macro;
        },
        action->value);
}

// Button 2 is named "software.middle"; 3 to 7 are named "software.button" with the numbers 4 to 8.
std::vector<SoftwareViewModel::Row> SoftwareViewModel::rows() const {
    std::vector<Row> rows;
    const auto& actions = remapper_.actions();
    for (int button = 2; button <= 7; ++button) {
        Row row{.button = button,
                .nameKey = button == 2 ? "software.middle" : "software.button",
                .nameNumber = button + 1,
                .kind = Kind::none,
                .summary = {}};
        const auto found = actions.find(button);
        // A button without an entry has no action, which leaves its kind none and its summary
        // empty.
        const std::optional<SoftwareAction> action =
            found == actions.end() ? std::nullopt : std::optional(found->second);
        row.kind = kindOf(action);
        using Control = Summary::Control;
        // A recording hides the summary of the stored action, but row.kind above still tells the
        // stored one, as nothing is replaced until the recording is saved.
        if (recording_ && recording_->button == button) {
            if (recording_->isMacro)
                row.summary = recording_->strokes.empty()
                                  ? Summary{"", "software.macro.recording", Control::finish}
                                  : Summary{joinedLabels(recording_->strokes), "", Control::finish};
            else
                row.summary = {"", "software.recording", Control::none};
        } else if (action) {
            // The kinds without details, such as ShowDesktop, match none of these and keep an
            // empty summary without a change button.
            if (const auto* macro = std::get_if<SoftwareAction::Macro>(&action->value))
                row.summary = {joinedLabels(macro->strokes), "", Control::change};
            else if (const auto* app = std::get_if<SoftwareAction::Application>(&action->value))
                row.summary = {applicationName(app->path), "", Control::change};
            else if (const auto* shortcut = std::get_if<SoftwareAction::Shortcut>(&action->value))
                row.summary = {shortcut->label, "", Control::change};
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void SoftwareViewModel::choose(Kind kind, int button) {
    // Must come before the switch: ending a macro may save it, and if it belonged to the same
    // button it would otherwise overwrite the action chosen now.
    stopRecording();
    switch (kind) {
        case Kind::none:
            remapper_.set(button, std::nullopt);
            break;
        case Kind::missionControl:
            remapper_.set(button, SoftwareAction{SoftwareAction::MissionControl{}});
            break;
        case Kind::showDesktop:
            remapper_.set(button, SoftwareAction{SoftwareAction::ShowDesktop{}});
            break;
        case Kind::applicationWindows:
            remapper_.set(button, SoftwareAction{SoftwareAction::ApplicationWindows{}});
            break;
        case Kind::application:
            // A missing picker counts as a cancelled one: the stored action stays.
            if (const auto path = pickApplication_ ? pickApplication_() : std::nullopt)
                remapper_.set(button, SoftwareAction{SoftwareAction::Application{*path}});
            break;
        case Kind::shortcut:
            // Only the recording starts here; the button keeps its action until a stroke is saved.
            recording_ = Recording{button, false, {}};
            break;
        case Kind::macro:
            recording_ = Recording{button, true, {}};
            break;
    }
}

bool SoftwareViewModel::keyDown(const KeyStroke& stroke) {
    if (!recording_) return false;
    if (!recording_->isMacro) {
        const int button = recording_->button;
        // Escape gives up a shortcut. In a macro it is a stroke like the others and is added
        // below.
        if (stroke.keyCode != escapeKey)
            save(button, SoftwareAction{
                             SoftwareAction::Shortcut{stroke.keyCode, stroke.flags, stroke.label}});
        // Just clears the recording, as only macros are saved there.
        stopRecording();
        return true;
    }
    recording_->strokes.push_back(stroke);
    // The stroke that reaches the limit is kept: with a limit of 3, the third is stored and the
    // macro is saved at once.
    if (recording_->strokes.size() >= SoftwareAction::longestMacro) stopRecording();
    return true;
}

void SoftwareViewModel::stopRecording() {
    // Emptied before saving, so code that runs from the remapper's set() finds no recording, and a
    // second call does nothing.
    auto ended = std::exchange(recording_, std::nullopt);
    if (ended && ended->isMacro && !ended->strokes.empty())
        save(ended->button, SoftwareAction{SoftwareAction::Macro{std::move(ended->strokes)}});
}

void SoftwareViewModel::save(int button, const SoftwareAction& action) {
    // validated() serves as the test alone; the action is stored as it was given.
    if (action.validated()) remapper_.set(button, action);
}

}  // namespace cobaltine

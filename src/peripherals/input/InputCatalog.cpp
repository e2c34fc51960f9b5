/*
 * Builds the built-in action lists on first use and answers lookups over them. The media and
 * system lists feed the grouped rows, the rows are flattened into one list, and that list is what
 * membership tests and driver filtering search. The three cached lists are constant and handed out
 * by reference, while the flattened and filtered lists are fresh copies the caller owns.
 */
#include "peripherals/input/InputCatalog.h"

#include <algorithm>

#include "peripherals/RawValue.h"
#include "peripherals/input/ConsumerUsage.h"

namespace cobaltine::InputCatalog {

const std::vector<InputAction>& media() {
    // A function-local static is initialised once, even with concurrent first calls, so the
    // returned reference stays valid until the program's static objects are destroyed.
    static const std::vector<InputAction> actions = [] {
        std::vector<InputAction> a;
        for (ConsumerUsage usage : allCases<ConsumerUsage>())
            a.push_back(InputAction::media(rawValue(usage)));
        return a;
    }();
    return actions;
}

const std::vector<InputAction>& system() {
    static const std::vector<InputAction> actions = [] {
        std::vector<InputAction> a;
        for (SystemControl control : allCases<SystemControl>())
            a.push_back(InputAction::systemControl(control));
        return a;
    }();
    return actions;
}

// The order of rows, and of actions within a row, is the order in which all() and
// InputLayout::catalog list them.
const std::vector<Row>& fixed() {
    using A = InputAction;
    using K = InputAction::Kind;
    static const std::vector<Row> rows = [] {
        std::vector<A> dpi{A::device(DeviceAction::dpiUp), A::device(DeviceAction::dpiDown),
                           A::device(DeviceAction::dpiCycle), A::device(DeviceAction::dpiHold)};
        // Both bounds are included: stages 1 to 5 follow the four device actions, which makes nine
        // actions in the DPI row.
        for (int stage = heldStages.lower; stage <= heldStages.upper; ++stage)
            dpi.push_back(A::dpiStageHeld(stage));
        std::vector<A> keyboard;
        for (KeyFunction function : allCases<KeyFunction>())
            keyboard.push_back(A::named(function));
        return std::vector<Row>{
            {Group::mouse,
             {A::mouse(MouseButton::left), A::mouse(MouseButton::right),
              A::mouse(MouseButton::middle), A::mouse(MouseButton::back),
              A::mouse(MouseButton::forward), A::device(DeviceAction::doubleClick)},
             {}},
            {Group::scroll,
             {A::scroll(ScrollDirection::up), A::scroll(ScrollDirection::down),
              A::scroll(ScrollDirection::left), A::scroll(ScrollDirection::right),
              A::device(DeviceAction::wheelMode), A::wheelHeld(WheelRole::dpi),
              A::wheelHeld(WheelRole::volume)},
             {}},
            {Group::dpi, std::move(dpi), {K::dpiHeld}},
            {Group::profiles,
             {A::device(DeviceAction::profileNext), A::device(DeviceAction::profilePrevious),
              A::device(DeviceAction::profileCycle)},
             {}},
            {Group::keyboard, std::move(keyboard), {K::key, K::holdTap}},
            {Group::media, media(), {}},
            {Group::system, system(), {}},
            {Group::layers, {A::transparent()}, {K::layerHold, K::layerToggle, K::layerSwitch}},
            {Group::audio,
             {A::device(DeviceAction::voiceAssistant), A::device(DeviceAction::noiseCycle)},
             {}},
            {Group::other, {A::disabled(), A::native()}, {}},
        };
    }();
    return rows;
}

std::vector<InputAction> all() {
    std::vector<InputAction> result;
    for (const Row& row : fixed())
        result.insert(result.end(), row.actions.begin(), row.actions.end());
    return result;
}

// Profile and parametrized actions are accepted by kind, whatever value they carry, because no row
// can list every value. The rest must match exactly: dpiStageHeld(5) is found, dpiStageHeld(6) is
// not.
bool contains(const InputAction& action) {
    if (action.kind() == InputAction::Kind::profile || action.isParametrized()) return true;
    const std::vector<InputAction> actions = all();
    return std::find(actions.begin(), actions.end(), action) != actions.end();
}

// The result keeps the candidates' order, profile actions first. An id given twice in profiles is
// tested twice and can appear twice.
std::vector<InputAction> encodable(const std::vector<int>& profiles,
                                   const std::function<bool(const InputAction&)>& predicate) {
    std::vector<InputAction> candidates;
    for (int profile : profiles)
        candidates.push_back(InputAction::profile(profile));
    const std::vector<InputAction> actions = all();
    candidates.insert(candidates.end(), actions.begin(), actions.end());
    std::vector<InputAction> result;
    // The predicate sees the action before it is moved from; the candidates are a local copy, so
    // the shared rows stay intact.
    for (InputAction& action : candidates)
        if (predicate(action)) result.push_back(std::move(action));
    return result;
}

}  // namespace cobaltine::InputCatalog

/*
 * Derives what the input map page shows and enables from its inputs: the device, the layout, the
 * editing model and a few flags. It holds the rules for the set and layer pickers, the profile
 * menu, the slot area and the footer, so they can be worked out without drawing a page. The table
 * loaded in the model decides which profile counts as edited, and both pickers and the profile
 * menu follow from that. It does not run device operations; a profile command only yields a
 * function for someone else to run.
 */
#include "app/inputs/InputMapPageModel.h"

#include <QList>
#include <QString>
#include <QTextBoundaryFinder>
#include <algorithm>

#include "peripherals/device/ProfileDevice.h"

namespace cobaltine {

namespace {

bool holds(const std::vector<int>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// A user-perceived character stays when its first scalar is a letter or a number, or when it is
// the space itself.
bool keepsCharacter(const QString& character) {
    // Only the plain space passes here; tabs, line breaks and other spacing characters fall
    // through to the category test and are dropped.
    if (character == QStringLiteral(" ")) return true;
    const QList<uint> scalars = character.toUcs4();
    // The first scalar decides for the whole cluster, so a letter followed by a combining accent
    // is kept with its accent.
    const char32_t first = scalars.isEmpty() ? 0 : scalars.front();
    switch (QChar::category(first)) {
        case QChar::Letter_Uppercase:
        case QChar::Letter_Lowercase:
        case QChar::Letter_Titlecase:
        case QChar::Letter_Modifier:
        case QChar::Letter_Other:
        case QChar::Number_DecimalDigit:
        case QChar::Number_Letter:
        case QChar::Number_Other:
            return true;
        default:
            return false;
    }
}

}  // namespace

DeviceStore::ProfileOperation InputMapPageModel::ProfileCommand::operation() const {
    // Kind and profile are copied into the function, so it can run after the command object is
    // gone.
    return [kind = kind, profile = profile](ProfileDevice& device) -> Status {
        switch (kind) {
            case Kind::activate:
                return device.activateProfile(profile);
            case Kind::create:
                return device.createProfile(profile);
            case Kind::delete_:
                return device.deleteProfile(profile);
        }
        return device.activateProfile(profile);
    };
}

// The pointer leads into the device's state and must not be kept beyond it.
const ProfileState* InputMapPageModel::profiles() const {
    if (!in_.device || !in_.device->state.profiles) return nullptr;
    return &*in_.device->state.profiles;
}

std::string InputMapPageModel::deviceName() const {
    return in_.device ? in_.device->name : std::string();
}

// The profile that the loaded table's set belongs to, as opposed to the profile active on the
// device.
std::optional<int> InputMapPageModel::editedProfile() const {
    const auto& table = in_.model.table();
    if (!table) return std::nullopt;
    return in_.layout.profileOf(table->set);
}

// Shared by both pickers and the profile menu: none of them can be used while the model is busy or
// edits are still unapplied.
bool InputMapPageModel::isPickingBlocked() const {
    return in_.model.busy() || !in_.model.pending().empty();
}

std::string InputMapPageModel::setLabel(const InputSet& set) const {
    const bool isActive = in_.layout.activeSet() == set.id;
    if (set.kind == InputSet::Kind::layer)
        return in_.localizer(isActive ? "input.layer.active" : "input.layer", set.ordinal);
    const ProfileState* state = profiles();
    // A profile is named by its ordinal unless it is the standard one. The active mark is then
    // wrapped around either form, so active profile 2 passes "2" to "profile.active".
    const std::string name = state && state->standard == set.id ? in_.localizer("profile.default")
                                                                : std::to_string(set.ordinal);
    return isActive ? in_.localizer("profile.active", name) : name;
}

// Layers without a parent take precedence; profiles are offered only when the layout has no such
// layers. With neither there is no picker.
std::optional<InputMapPageModel::Picker> InputMapPageModel::setPicker() const {
    Picker picker;
    for (const InputSet& set : in_.layout.sets())
        if (set.kind == InputSet::Kind::layer && !set.parent)
            picker.options.push_back({set.id, setLabel(set)});
    if (!picker.options.empty()) {
        picker.kind = Picker::Kind::layerChoice;
        if (const auto& table = in_.model.table()) picker.selection = table->set;
    } else if (profiles() != nullptr) {
        picker.kind = Picker::Kind::profileSegmented;
        for (const InputSet& set : in_.layout.sets())
            if (set.kind == InputSet::Kind::profile)
                picker.options.push_back({set.id, setLabel(set)});
        // Selects by profile rather than by set, so the profile stays marked while one of its
        // layers is edited.
        picker.selection = editedProfile();
    } else {
        return std::nullopt;
    }
    picker.isEnabled = !isPickingBlocked();
    return picker;
}

std::optional<InputMapPageModel::Picker> InputMapPageModel::layerPicker() const {
    const auto profile = editedProfile();
    if (!profile) return std::nullopt;
    const auto layers = in_.layout.layersOf(*profile);
    if (layers.empty()) return std::nullopt;
    Picker picker{.kind = Picker::Kind::layerSegmented};
    // The base layer is the profile's own set, so choosing it returns to the profile id.
    picker.options.push_back({*profile, in_.localizer("input.layer.base")});
    for (const InputSet& layer : layers)
        picker.options.push_back(
            {layer.id, layer.label ? *layer.label : in_.localizer("input.layer", layer.ordinal)});
    // The table needs no check here, since editedProfile has a value only when one is loaded.
    picker.selection = in_.model.table()->set;
    picker.isEnabled = !isPickingBlocked();
    return picker;
}

std::optional<InputMapPageModel::ProfileMenu> InputMapPageModel::profileMenu() const {
    const ProfileState* state = profiles();
    const auto profile = editedProfile();
    if (state == nullptr || state->stored.empty() || !profile || !holds(state->slots, *profile))
        return std::nullopt;
    // The device is present at this point because profiles() found a state in it. A lock on the
    // active profile disables the whole menu, not just activation.
    const auto locks = in_.device->state.locks(in_.device->findings, DeviceStore::version());
    ProfileMenu menu;
    menu.profile = *profile;
    menu.isEnabled = !isPickingBlocked() && !locks.contains(Stored::activeProfile);
    menu.activate = {in_.localizer("profile.activate", *profile), *profile != state->active};
    // Only the first creatable profile is offered; with none the menu has no create item.
    if (!state->creatable.empty()) {
        menu.creatable = state->creatable.front();
        menu.create = MenuItem{in_.localizer("profile.create", *menu.creatable), true};
    }
    // The standard profile cannot be deleted from here even if the device lists it as deletable.
    menu.remove = {in_.localizer("profile.delete", *profile),
                   holds(state->deletable, *profile) && state->standard != *profile};
    return menu;
}

std::string InputMapPageModel::deleteTitle(std::optional<int> deleting) const {
    return in_.localizer("profile.delete.confirm", deleting.value_or(0));
}

std::string InputMapPageModel::deleteButton(std::optional<int> deleting) const {
    return in_.localizer("profile.delete", deleting.value_or(0));
}

InputMapPageModel::SlotArea InputMapPageModel::slotArea() const {
    // Loading is shown only while a read may still bring a table. If the model is idle without
    // one, the slots are drawn anyway and isFooterEnabled keeps the footer off.
    if (!in_.model.table() && in_.model.busy()) return SlotArea::loading;
    return in_.layout.arrangement() ? SlotArea::keyboard : SlotArea::buttons;
}

bool InputMapPageModel::waitsForRemapper() const {
    return in_.layout.isSoftware() && !in_.isRemapperEnabled;
}

bool InputMapPageModel::isFooterEnabled() const {
    return !waitsForRemapper() && !in_.model.busy() && in_.model.table().has_value();
}

std::string InputMapPageModel::applyLabel() const {
    const auto count = in_.model.pending().size();
    return count > 0 ? in_.localizer("buttons.apply.count", static_cast<long long>(count))
                     : in_.localizer("buttons.apply");
}

bool InputMapPageModel::isApplyEnabled() const {
    if (in_.model.pending().empty()) return false;
    // A device that supports archives also needs its original inputs at hand before changes may be
    // applied; other devices need only a pending edit.
    return !(in_.hasArchiveDevice && !in_.model.original());
}

std::string InputMapPageModel::proposedFileName(std::string_view name) {
    const QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    QString kept;
    qsizetype start = 0;
    // Walks the name by user-perceived characters until the finder reports -1 at the end. "Desk
    // #2/é" becomes "Desk 2é": punctuation and slashes go, letters, digits and spaces stay. A name
    // without any of these gives an empty string.
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        const QString character = text.mid(start, end - start);
        if (keepsCharacter(character)) kept += character;
        start = end;
    }
    return kept.toStdString();
}

}  // namespace cobaltine

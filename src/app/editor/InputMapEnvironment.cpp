/*
 * Fills an InputMapEnvironment with callbacks that reach the application's store and remapper, and
 * supplies the file and confirmation dialogs built on Qt. The lambdas of ofStore hold references,
 * so the store, the executor and the remapper must outlive the returned environment and its
 * copies. The dialogs are not set there: they come from the struct's member defaults, which a
 * caller can replace afterwards. Both dialog kinds block their caller until the user answers.
 */
#include "app/editor/InputMapEnvironment.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "app/localization/AppLocalizer.h"
#include "app/shell/SoftwareRemapper.h"

namespace cobaltine {

namespace {

const QString jsonFilter = QStringLiteral("JSON (*.json)");

}  // namespace

// One function-local static serves both dialogs, so a folder reached by saving is also where the
// next open starts. It is created on the first call.
FileDialogFolder& InputMapEnvironment::FileDialogs::folder() {
    static FileDialogFolder assignments;
    return assignments;
}

InputMapEnvironment::FileDialogs InputMapEnvironment::FileDialogs::system() {
    return {
        .open = [](QWidget* parent) -> std::optional<std::filesystem::path> {
            QFileDialog dialog(parent);
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(QFileDialog::ExistingFile);
            dialog.setNameFilter(jsonFilter);
            return folder().exec(dialog);
        },
        .save = [](QWidget* parent,
                   const QString& proposal) -> std::optional<std::filesystem::path> {
            QFileDialog dialog(parent);
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setNameFilter(jsonFilter);
            // As a save panel restricted to the JSON type: the name carries its extension.
            dialog.setDefaultSuffix(QStringLiteral("json"));
            // A proposal of "Pad" is offered as "Pad.json"; the default suffix covers a name the
            // user types without an extension.
            return folder().exec(dialog, proposal + QStringLiteral(".json"));
        },
    };
}

bool InputMapEnvironment::systemConfirmation(QWidget* parent, const QString& title,
                                             const QString& button) {
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    box.setText(title);
    QPushButton* destructive = box.addButton(button, QMessageBox::DestructiveRole);
    box.addButton(QMessageBox::Cancel);
    // Cancel is the default, so pressing Return in the box does not delete anything.
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    // Closing the box with Escape counts as Cancel, so only a click on the destructive button
    // gives true.
    return box.clickedButton() == destructive;
}

InputMapEnvironment InputMapEnvironment::ofStore(DeviceStore& store, Executor& executor,
                                                 SoftwareRemapper& remapper) {
    return {
        .executor = &executor,
        .selected = [&store] { return store.selected(); },
        .hasArchiveDevice = [&store] { return store.archiveDevice() != nullptr; },
        .watchesActiveSet =
            [&store] {
                // The checks run from the application to the device: no polling while isWatched is
                // false or while the selected device has no link.
                if (!store.isWatched.get()) return false;
                const auto link = store.selectedLink();
                if (!link) return false;
                const auto notice = store.trusted(*link);
                // Without a notice nothing is known to announce profile changes, so the answer is
                // true. With one, it is true only if the capabilities lack profiles.
                return !notice || !notice->capabilities.contains(Capability::profiles);
            },
        .generation = [&store] { return store.generation.get(); },
        .restores =
            [&store] {
                const auto device = store.selected();
                if (!device) return 0;
                const auto& counts = store.restored.get();
                const auto found = counts.find(device->id);
                // A device without an entry counts as 0, the same as no selected device, so the
                // page can compare plain numbers.
                return found == counts.end() ? 0 : found->second;
            },
        .keyTravel = [&store](int key) { return store.keyTravel(key); },
        .perform = [&store](const StoreAction& action) { cobaltine::perform(store, action); },
        .isRemapperEnabled = [&remapper] { return remapper.isEnabled(); },
        .enableRemapper = [&remapper] { remapper.setEnabled(true); },
        .showHelp = {},
        .localizer = appLocalizer(),
    };
}

}  // namespace cobaltine

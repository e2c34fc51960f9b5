#pragma once
// InputMapEnvironment: what the input map page and its views read and call besides the editing
// model: the selected device as published, the store's archive device, watch condition,
// generation and key-travel reads, the store's setting writes (as `StoreAction`s), the software
// remapper's switch, the permission help, the file dialogs and the deletion's confirmation.
// `ofStore` wires it to the application's store and remapper; tests give their own.
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>

#include "app/inputs/Localizer.h"
#include "app/kit/FileDialogFolder.h"
#include "app/kit/SystemSettings.h"
#include "app/state/StoreAction.h"
#include "peripherals/device/Travel.h"
#include "runtime/Executor.h"
#include "runtime/Task.h"
#include "store/DeviceStore.h"

class QWidget;

namespace cobaltine {

class SoftwareRemapper;

struct InputMapEnvironment {
    // The assignment-file dialogs, filtered to JSON files; none when cancelled. The system's open
    // in `folder()`: the folder of the last assignment file opened or saved while the program
    // runs, else the documents folder, else home.
    struct FileDialogs {
        std::function<std::optional<std::filesystem::path>(QWidget* parent)> open;
        // `proposal` is the proposed file name without its extension.
        std::function<std::optional<std::filesystem::path>(QWidget* parent,
                                                           const QString& proposal)>
            save;
        [[nodiscard]] static FileDialogs system();
        [[nodiscard]] static FileDialogFolder& folder();
    };
    // Asks whether to delete a profile; true when the destructive button was chosen.
    using ConfirmDeletion =
        std::function<bool(QWidget* parent, const QString& title, const QString& button)>;

    Executor* executor = nullptr;
    std::function<std::optional<DeviceStore::Device>()> selected;
    std::function<bool()> hasArchiveDevice;
    // The device will not report a change of its active profile by itself, and the
    // application is looked at: the page then polls the active profile.
    std::function<bool()> watchesActiveSet;
    std::function<int()> generation;
    // How many restores of the selected device's originals were written.
    std::function<int()> restores;
    std::function<Task<std::optional<Travel>>(int key)> keyTravel;
    std::function<void(const StoreAction&)> perform;
    std::function<bool()> isRemapperEnabled;
    std::function<void()> enableRemapper;
    SystemSettings::ShowHelp showHelp;
    FileDialogs files = FileDialogs::system();
    ConfirmDeletion confirmDeletion = systemConfirmation;
    Localizer localizer;

    [[nodiscard]] static InputMapEnvironment ofStore(DeviceStore& store, Executor& executor,
                                                     SoftwareRemapper& remapper);
    static bool systemConfirmation(QWidget* parent, const QString& title, const QString& button);
};

}  // namespace cobaltine

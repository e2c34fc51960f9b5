#pragma once
// The application's own pages in the main window's detail column, made anew each time one is
// shown: the software remapper's page, the general settings, the permissions page, the
// protocols page and the about page. A page whose objects are not given is a stand-in.
#include <QWidget>
#include <stop_token>
#include <vector>

#include "app/shell/SystemPermissions.h"
#include "app/state/MainSection.h"
#include "peripherals/contract/ProtocolEntry.h"

namespace cobaltine {

class Executor;
class Preferences;
class SoftwareRemapper;
class Updates;

struct ApplicationPages {
    // How the permissions page checks and asks for the permissions.
    SystemPermissions permissions;
    // The software page's remapper; the general page's too.
    SoftwareRemapper* remapper = nullptr;
    // The general page's objects: with all of them and the remapper it is shown.
    Preferences* preferences = nullptr;
    Updates* updates = nullptr;
    Executor* executor = nullptr;
    // Ends the checks and downloads the general page started.
    std::stop_token token = {};
    // The protocols page's entries, of every registered catalogue merged.
    std::vector<ProtocolEntry> protocols = {};
    // Makes the about page; without it the page is a stand-in.
    std::function<QWidget*()> about = {};

    // The page of an application section; null for a device section or the summary.
    [[nodiscard]] QWidget* page(const MainSection& section) const;
};

}  // namespace cobaltine

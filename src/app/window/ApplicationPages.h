#pragma once
// The application's own pages in the main window's detail column, made anew each time one is
// shown: the software remapper's page, the general settings, the permissions page (with the
// action that asks for Bluetooth access), the protocols page and the about page.
#include <QWidget>
#include <functional>

#include "app/state/MainSection.h"

namespace cobaltine {

class SoftwareRemapper;

struct ApplicationPages {
    std::function<void()> requestBluetooth;
    // The software page's remapper; without one the page is a stand-in.
    SoftwareRemapper* remapper = nullptr;
    // Makes the about page; without it the page is a stand-in.
    std::function<QWidget*()> about = {};

    // The page of an application section; null for a device section or the summary.
    [[nodiscard]] QWidget* page(const MainSection& section) const;
};

}  // namespace cobaltine

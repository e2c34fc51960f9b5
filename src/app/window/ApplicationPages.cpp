#include "app/window/ApplicationPages.h"

#include "app/window/HostedPage.h"
#include "app/window/SoftwareView.h"

namespace cobaltine {

QWidget* ApplicationPages::page(const MainSection& section) const {
    switch (section.kind()) {
        case MainSection::Kind::software:
            if (remapper) return new SoftwareView(*remapper);
            return new HostedPage("nav.software");
        case MainSection::Kind::general:
            return new HostedPage("nav.general");
        case MainSection::Kind::permissions:
            return new HostedPage("nav.permissions", requestBluetooth);
        case MainSection::Kind::protocols:
            return new HostedPage("nav.protocols");
        case MainSection::Kind::about:
            if (about) return about();
            return new HostedPage("nav.about");
        case MainSection::Kind::device:
        case MainSection::Kind::summary:
            return nullptr;
    }
    return nullptr;
}

}  // namespace cobaltine

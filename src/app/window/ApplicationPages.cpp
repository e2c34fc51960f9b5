/*
 * Hands the caller a new widget for an application section on each call, with a HostedPage where
 * the objects a page needs are not given.
 */
#include "app/window/ApplicationPages.h"

#include "app/localization/Language.h"
#include "app/window/GeneralView.h"
#include "app/window/HostedPage.h"
#include "app/window/PermissionsView.h"
#include "app/window/ProtocolsView.h"
#include "app/window/SoftwareView.h"

namespace cobaltine {

QWidget* ApplicationPages::page(const MainSection& section) const {
    switch (section.kind()) {
        case MainSection::Kind::software:
            if (remapper) return new SoftwareView(*remapper);
            return new HostedPage("nav.software");
        case MainSection::Kind::general:
            if (preferences && remapper && updates && executor)
                return new GeneralView({.preferences = *preferences,
                                        .remapper = *remapper,
                                        .updates = *updates,
                                        .language = Language::shared(),
                                        .executor = *executor,
                                        .token = token});
            return new HostedPage("nav.general");
        case MainSection::Kind::permissions:
            return new PermissionsView(permissions);
        case MainSection::Kind::protocols:
            return new ProtocolsView(protocols);
        case MainSection::Kind::about:
            if (about) return about();
            return new HostedPage("nav.about");
        // Null here means that this struct has no page for the section, so callers must test the
        // result.
        case MainSection::Kind::device:
        case MainSection::Kind::summary:
            return nullptr;
    }
    return nullptr;
}

}  // namespace cobaltine

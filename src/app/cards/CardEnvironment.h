#pragma once
// What every card widget needs from the application: its texts, the kit's lookup of the lock
// reasons, the request for a missing permission, and where the store actions of the user's
// changes go (the application performs them on the device store).
#include <functional>

#include "app/cards/CardTranslator.h"
#include "app/kit/Lockable.h"
#include "app/kit/TextLookup.h"
#include "app/state/StoreAction.h"

namespace cobaltine {

struct CardEnvironment {
    CardTranslator translate;  // none: the interface language's texts
    TextLookup kitText;
    Lockable::RequestPermission requestPermission;
    std::function<void(const StoreAction&)> perform;

    [[nodiscard]] QString text(const CardText& t) const {
        return translate ? translate(t) : translatedText(t);
    }
    [[nodiscard]] QString key(std::string key) const { return text(CardText::key(std::move(key))); }
    // Hands one action on; a copy of the callback is called, since performing it may redraw and
    // replace the widget that asked.
    void act(const StoreAction& action) const {
        const auto call = perform;
        if (call) call(action);
    }
};

}  // namespace cobaltine

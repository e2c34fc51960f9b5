#pragma once
// What every card widget needs from the application: its texts, the kit's lookup of the lock
// reasons, the request for a missing permission, and the writer that takes every change to the
// store. The writer outlives the cards.
#include "app/cards/CardTranslator.h"
#include "app/cards/SettingWriter.h"
#include "app/kit/Lockable.h"
#include "app/kit/TextLookup.h"

namespace cobaltine {

struct CardEnvironment {
    CardTranslator translate;
    TextLookup kitText;
    Lockable::RequestPermission requestPermission;
    SettingWriter* writer = nullptr;

    [[nodiscard]] QString text(const CardText& t) const {
        return translate ? translate(t) : keyText(t);
    }
    [[nodiscard]] QString key(std::string key) const { return text(CardText::key(std::move(key))); }
};

}  // namespace cobaltine

#pragma once
// What the lighting editor and the audio card take from the shared setting-card pieces: the
// fixed colours a user picks from, the row of those colours, and the row that edits one
// adjustable value with names for its values.
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <span>

#include "app/kit/Lockable.h"
#include "app/kit/TextLookup.h"
#include "peripherals/device/Adjustable.h"
#include "peripherals/device/LightIdle.h"
#include "peripherals/device/RGB.h"
#include "peripherals/policies/Lock.h"

namespace cobaltine {

// The eight colours a new effect's colours are completed from.
[[nodiscard]] std::span<const RGB> lightingDefaults();

// A row of the eight colours marking `selection`; a click reports its colour.
[[nodiscard]] QWidget* colorPicker(RGB selection, std::function<void(RGB)> select);

// The row that edits `choice`, each value named by `name`, in `lock`.
struct AdjustableRowPiece {
    QString label;
    Adjustable choice;
    std::optional<Lock> lock;
    std::function<void(int)> apply;
    std::function<QString(int)> name;
    TextLookup lockText;
    Lockable::RequestPermission request;
};
[[nodiscard]] QWidget* adjustableRow(AdjustableRowPiece piece);

// A duration in whole seconds, as the setting cards write it.
[[nodiscard]] QString durationText(int seconds);
// One value of `choice` in its unit.
[[nodiscard]] QString adjustableText(int value, const Adjustable& choice);

}  // namespace cobaltine

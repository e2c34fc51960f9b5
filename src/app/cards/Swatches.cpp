/*
 * Lays out one clickable circle per palette colour and marks by comparison with the selection. A
 * click only reports its colour; the mark moves when setSelection is called.
 */
#include "app/cards/Swatches.h"

#include <QBoxLayout>

#include "app/cards/ColorCircle.h"
#include "app/cards/Palette.h"

namespace cobaltine {

Swatches::Swatches(std::optional<RGB> selection, std::function<void(RGB)> select,
                   const CardEnvironment& environment, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    // All click handlers share one callable, which lives as long as a handler still holds it.
    auto shared = std::make_shared<std::function<void(RGB)>>(std::move(select));
    // The palette must have exactly eight colours: swatches_ has eight entries, and setSelection
    // dereferences each of them, which is also why it is called after this loop.
    for (std::size_t i = 0; i < cobaltine::palette.size(); ++i) {
        auto* swatch = new ColorCircle(cobaltine::palette[i], diameter, this);
        swatch->setAccessibleName(environment.key("label.color"));
        const RGB colour = cobaltine::palette[i];
        QObject::connect(swatch, &QAbstractButton::clicked, this, [shared, colour] {
            if (*shared) (*shared)(colour);
        });
        row->addWidget(swatch);
        swatches_[i] = swatch;
    }
    setSelection(selection);
}

void Swatches::setSelection(std::optional<RGB> selection) {
    for (ColorCircle* swatch : swatches_)
        swatch->setMarked(isMarked(swatch->color(), selection));
}

}  // namespace cobaltine

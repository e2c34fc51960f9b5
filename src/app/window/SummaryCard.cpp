/*
 * Builds a device's summary card once, in the constructor, from SummaryCardModel: each model row
 * becomes a line with its value label, and both are kept under the same index in rows_ and
 * values_.
 */
#include "app/window/SummaryCard.h"

#include "app/kit/KitFont.h"
#include "app/kit/KitLabel.h"
#include "app/kit/MetricRow.h"
#include "app/kit/TabularLabel.h"
#include "app/window/SummaryCardModel.h"

namespace cobaltine {

SummaryCard::SummaryCard(const DeviceStore::Device& device, const CardEnvironment& environment,
                         QWidget* parent)
    : Card(QString::fromStdString(device.name), nullptr, parent) {
    const auto model = SummaryCardModel::of(device);
    for (const auto& row : model.rows) {
        auto* value = new TabularLabel(environment.text(row.value), kitFont(13, QFont::Medium));
        auto* line = new MetricRow(environment.key(row.label), value);
        // Told apart by its label, as the facts come and go.
        line->setObjectName(QString::fromStdString(row.label));
        addContent(line);
        rows_.push_back(line);
        values_.push_back(value);
    }
    // Returning here leaves detail_ null, so callers of detail() must expect that.
    if (model.detail.empty()) return;
    detail_ = new KitLabel(environment.key(model.detail), kitFont(12), KitLabel::Fit::wrap,
                           KitLabel::secondary);
    addContent(detail_);
}

}  // namespace cobaltine

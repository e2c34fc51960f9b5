/*
 * Shows one card with a row per permission, each with either a granted mark or a request button.
 * The rows come from the model, and render() replaces the whole content instead of editing single
 * rows. Rechecks rebuild at once, while palette changes and the tracking callback ask `later_` for
 * a rebuild.
 */
#include "app/window/PermissionsView.h"

#include <QEvent>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/kit/Card.h"
#include "app/kit/CurrentTheme.h"
#include "app/kit/KitFont.h"
#include "app/kit/KitLabel.h"
#include "app/kit/SystemSymbol.h"
#include "app/localization/Tr.h"

namespace cobaltine {

namespace {

constexpr int permissionSymbolSize = 12;

QWidget* permissionDivider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    // The line is the effect's parent and also takes it over, so both go together.
    auto* opacity = new QGraphicsOpacityEffect(line);
    opacity->setOpacity(0.5);
    line->setGraphicsEffect(opacity);
    return line;
}

}  // namespace

PermissionsView::PermissionsView(SystemPermissions permissions, QWidget* parent)
    : QWidget(parent), model_(std::move(permissions)) {
    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    render();
}

void PermissionsView::recheck() {
    // The model must be refreshed first, since render() only reads its rows.
    model_.recheck();
    render();
}

void PermissionsView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The granted mark is a pixmap drawn in a theme colour, so it does not follow a new palette
    // until it is made again.
    if (event->type() == QEvent::ApplicationPaletteChange) later_.request();
}

void PermissionsView::render() {
    // Deletion waits for the event loop, in case a control in the old content is still handling an
    // event.
    if (content_) content_->deleteLater();
    content_ = new QWidget(this);
    // The entries point to widgets of the outgoing content and must not outlive it.
    controls_.clear();
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    // The card is built inside track(), so the model is read there.
    tracking_ = track([&] { column->addWidget(card()); }, [this] { later_.request(); });
    column->addStretch(1);
    stack_->addWidget(content_);
}

QWidget* PermissionsView::card() {
    auto* card = new Card(cobaltine::tr("nav.permissions"));
    bool isFirst = true;
    for (const PermissionsViewModel::Row& row : model_.rows()) {
        // True for the first row only: three rows get two dividers, and none at the top.
        if (!std::exchange(isFirst, false)) card->addContent(permissionDivider());
        auto* line = new QWidget;
        auto* across = new QHBoxLayout(line);
        across->setContentsMargins(0, 0, 0, 0);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(
            new KitLabel(cobaltine::tr(row.titleKey), kitFont(13), KitLabel::Fit::wrap));
        // The explanation's key is the title's key with ".use" added, so both texts must exist for
        // each permission.
        texts->addWidget(new KitLabel(cobaltine::tr(row.titleKey + ".use"), kitFont(12),
                                      KitLabel::Fit::wrap, KitLabel::secondary));
        across->addLayout(texts, 1);
        across->addSpacing(12);
        RowControls controls;
        if (row.isGranted) {
            auto* mark = new QLabel;
            mark->setPixmap(symbolPixmap("checkmark", permissionSymbolSize,
                                         currentTheme().secondary, devicePixelRatioF()));
            across->addWidget(mark, 0, Qt::AlignVCenter);
            controls.granted = new KitLabel(cobaltine::tr(row.grantedLabelKey), kitFont(13),
                                            KitLabel::Fit::natural, KitLabel::secondary);
            across->addWidget(controls.granted, 0, Qt::AlignVCenter);
        } else {
            controls.request = new QPushButton(cobaltine::tr("permission.request"));
            // Copied because the button can be clicked long after the loop's `row` reference has
            // ended.
            const auto permission = row.permission;
            QObject::connect(controls.request, &QPushButton::clicked, this,
                             [this, permission] { model_.request(permission); });
            across->addWidget(controls.request, 0, Qt::AlignVCenter);
        }
        // One entry per row, in row order, with just one of the two controls assigned.
        controls_.push_back(controls);
        card->addContent(line);
    }
    return card;
}

}  // namespace cobaltine

#include "app/panel/PanelView.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/cards/SymbolButton.h"
#include "app/kit/BatteryGlyph.h"
#include "app/kit/BusyFade.h"
#include "app/kit/Card.h"
#include "app/kit/ConnectionGlyph.h"
#include "app/kit/CurrentTheme.h"
#include "app/kit/DeviceSelector.h"
#include "app/kit/FooterButton.h"
#include "app/kit/KitFont.h"
#include "app/kit/KitLabel.h"
#include "app/kit/LanternlyLink.h"
#include "app/kit/Lockable.h"
#include "app/kit/Segmented.h"
#include "app/localization/Tr.h"
#include "app/panel/SectionNotes.h"

namespace cobaltine {

namespace {

QLabel* redLine(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(kitFont(12));
    label->setContentsMargins(4, 0, 4, 0);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, warningRed());
    label->setPalette(palette);
    label->hide();
    return label;
}

QString translated(std::string_view key) {
    return cobaltine::tr(key);
}

void replaceWidget(QVBoxLayout* stack, QWidget*& slot, QWidget* replacement, int index) {
    if (slot != nullptr) {
        slot->hide();
        slot->deleteLater();
    }
    slot = replacement;
    if (slot != nullptr) {
        stack->insertWidget(index, slot);
        slot->show();
    }
}

}  // namespace

PanelView::PanelView(PanelSource source, AppState& state, CardBuilder build, QWidget* parent)
    : QWidget(parent),
      source_(std::move(source)),
      state_(state),
      build_(std::move(build)),
      stack_(new QVBoxLayout(this)),
      selector_(new DeviceSelector(
          cobaltine::tr("label.device"),
          [this](const std::string& id) {
              if (source_.perform) source_.perform(StoreAction::Select{id});
          },
          this)),
      column_(new CardColumn(
          [this](std::vector<PanelCard> order) { state_.setCards(std::move(order)); }, this)),
      notes_(new SectionNotes(SectionNotes::Form::compact, source_.notes, source_.perform,
                              source_.confirm, this)),
      unreadable_(redLine(this)),
      notice_(redLine(this)),
      restore_(new QPushButton(this)),
      update_(new QPushButton(this)) {
    setFixedWidth(panelWidth);
    setAutoFillBackground(true);
    stack_->setContentsMargins(padding, padding, padding, padding);
    stack_->setSpacing(spacing);
    stack_->addWidget(selector_);
    // The message or summary card is inserted at 1.
    stack_->addWidget(column_);
    stack_->addWidget(notes_);
    stack_->addWidget(unreadable_);
    stack_->addWidget(notice_);
    restore_->setFont(kitFont(11));
    restore_->hide();
    connect(restore_, &QPushButton::clicked, this, [this] {
        if (restoreTarget_ && source_.open) source_.open(*restoreTarget_);
    });
    stack_->addWidget(restore_, 0, Qt::AlignLeft);
    update_->setFlat(true);
    update_->setFont(kitFont(12, QFont::Medium));
    update_->hide();
    connect(update_, &QPushButton::clicked, this, [this] {
        if (source_.open) source_.open(MainSection::general);
    });
    stack_->addWidget(update_, 0, Qt::AlignLeft);
    // The footer is appended last by each render.
    render();
}

void PanelView::render() {
    const PanelModel model(source_.inputs ? source_.inputs() : PanelInputs{});
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, currentTheme().background);
    setPalette(palette);

    selector_->setDevices(
        source_.devices ? source_.devices() : std::vector<DeviceEntry>{},
        model.isShownSelected() ? std::optional(model.shown()->id) : std::nullopt);

    const auto message = model.message();
    replaceWidget(stack_, message_, message ? buildMessage(*message) : nullptr, 1);
    replaceWidget(stack_, summary_, model.shown() ? buildSummary(model) : nullptr, 1);

    renderCards(model);

    if (model.shown()) {
        notes_->setNotes(model.shown()->state.notes);
    } else {
        notes_->setNotes({});
    }
    unreadable_->setText(translated("device.unreadable"));
    unreadable_->setVisible(model.showsUnreadable());
    const auto& noticeKey = model.noticeKey();
    notice_->setText(noticeKey ? translated(*noticeKey) : QString());
    notice_->setVisible(noticeKey.has_value());
    restoreTarget_ = model.restoreTarget();
    restore_->setText(translated("restore.title"));
    restore_->setVisible(restoreTarget_.has_value());

    const auto& version = model.availableUpdate();
    update_->setText(version ? cobaltine::tr("updates.available", *version) : QString());
    QPalette accent = update_->palette();
    accent.setColor(QPalette::ButtonText, currentTheme().accent);
    update_->setPalette(accent);
    update_->setVisible(version.has_value());

    if (footer_ != nullptr) {
        footer_->hide();
        footer_->deleteLater();
    }
    footer_ = buildFooter(model);
    stack_->addWidget(footer_);
    footer_->show();
    fitHeight(Measure::afresh);
}

void PanelView::renderCards(const PanelModel& model) {
    if (!model.shown()) {
        built_.reset();
        column_->setCards({}, state_.cards());
    } else {
        const DeviceStore::Device& device = *model.shown();
        const auto cards = visibleCards(state_.cards(), device);
        if (!built_ || built_->first != device || built_->second != cards) {
            const SettingLocks locks = source_.locks ? source_.locks(device) : SettingLocks{};
            std::vector<std::pair<PanelCard, QWidget*>> widgets;
            for (const PanelCard card : cards) {
                QWidget* widget = build_ ? build_(card, device, locks) : nullptr;
                if (widget == nullptr) widget = new QWidget;  // an empty slot keeps its place
                widgets.emplace_back(card, widget);
            }
            column_->setCards(std::move(widgets), state_.cards());
            built_ = {device, cards};
        } else {
            column_->setStored(state_.cards());
        }
    }
    column_->setEnabled(model.areCardsEnabled());
    BusyFade::apply(*column_, model.cardsOpacity() < 1.0);
}

QWidget* PanelView::buildMessage(const PanelModel::Message& message) {
    auto* card = new Card;
    const QString title =
        message.isTitleKey ? translated(message.title) : QString::fromStdString(message.title);
    card->addContent(new KitLabel(title, kitFont(14, QFont::DemiBold), KitLabel::Fit::wrap));
    card->addContent(new KitLabel(translated(message.detailKey), kitFont(12), KitLabel::Fit::wrap,
                                  &KitLabel::secondary));
    return card;
}

QWidget* PanelView::buildSummary(const PanelModel& model) {
    const DeviceStore::Device& device = *model.shown();
    auto* card = new Card;
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);

    auto* info = new QVBoxLayout;
    info->setSpacing(4);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    if (device.connection) {
        auto* glyph = new ConnectionGlyph(*device.connection, translated);
        glyph->setFixedHeight(15);
        header->addWidget(glyph);
    }
    header->addWidget(new KitLabel(QString::fromStdString(device.name),
                                   kitFont(17, QFont::DemiBold), KitLabel::Fit::shrink),
                      1);
    header->setContentsMargins(0, 0, 0, 2);
    info->addLayout(header);

    const auto rows = model.summaryRows();
    if (!rows.empty()) {
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(10);
        grid->setVerticalSpacing(4);
        int line = 0;
        for (const auto& [labelKey, value] : rows) {
            grid->addWidget(new KitLabel(translated(labelKey), kitFont(13), KitLabel::Fit::natural,
                                         &KitLabel::secondary),
                            line, 0);
            grid->addWidget(new KitLabel(QString::fromStdString(value), kitFont(13, QFont::Medium),
                                         KitLabel::Fit::elide),
                            line, 1);
            ++line;
        }
        grid->setColumnStretch(1, 1);
        info->addLayout(grid);
    }

    if (const auto profiles = model.profiles()) {
        auto* line = new QWidget;
        auto* lineRow = new QHBoxLayout(line);
        lineRow->setContentsMargins(0, 0, 0, 0);
        lineRow->setSpacing(10);
        lineRow->addWidget(new KitLabel(translated("label.profile"), kitFont(13),
                                        KitLabel::Fit::natural, &KitLabel::secondary));
        const auto activate = [this](const int& number) {
            if (source_.perform) source_.perform(StoreAction::ActivateProfile{number});
        };
        lineRow->addWidget(new Segmented<int>(profiles->segments(translatedText), profiles->active,
                                              profiles->selectable(), activate));
        const SettingLocks locks = source_.locks ? source_.locks(device) : SettingLocks{};
        auto* lockable = new Lockable({line}, translated, {});
        lockable->setLock(lockOf(locks, Stored::activeProfile));
        lockable->setEnabled(model.isProfileRowEnabled());
        info->addWidget(lockable);
    }
    row->addLayout(info, 1);

    if (const auto battery = model.battery()) {
        auto* block = new QWidget;
        auto* column = new QVBoxLayout(block);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        auto* figures = new QHBoxLayout;
        figures->setSpacing(2);
        figures->addWidget(new KitLabel(QString::number(battery->percent),
                                        kitFont(40, QFont::DemiBold), KitLabel::Fit::natural),
                           0, Qt::AlignBaseline);
        figures->addWidget(new KitLabel(QStringLiteral("%"), kitFont(18, QFont::Medium),
                                        KitLabel::Fit::natural, &KitLabel::secondary),
                           0, Qt::AlignBaseline);
        column->addLayout(figures);
        column->addWidget(new BatteryGlyph(battery->percent / 100.0, battery->isCharging), 0,
                          Qt::AlignRight);
        block->setAccessibleName(translated("label.battery"));
        block->setAccessibleDescription(cobaltine::tr(
            battery->accessibilityKey, cobaltine::tr("unit.percent", battery->percent)));
        block->setObjectName(QStringLiteral("battery"));
        block->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        row->addWidget(block, 0, Qt::AlignTop);
    }
    card->addContent(body);
    card->setObjectName(QStringLiteral("summary"));
    return card;
}

QWidget* PanelView::buildFooter(const PanelModel& model) {
    auto* footer = new QWidget;
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 2, 0, 0);
    row->setSpacing(2);
    row->addWidget(new LanternlyLink(false));
    const auto open = [this](MainSection section) {
        return [this, section] {
            if (source_.open) source_.open(section);
        };
    };
    if (const auto entry = model.inputsButton()) {
        row->addWidget(new FooterButton(translated(labelKey(*entry)),
                                        std::string(symbolName(*entry)),
                                        open(MainSection::device(DeviceSection::inputs))));
    }
    if (model.hasSoftwareButton()) {
        row->addWidget(new FooterButton(translated("nav.software"), "arrow.triangle.swap",
                                        open(MainSection::software)));
    }
    row->addStretch(1);
    row->addWidget(new FooterButton(translated("nav.settings"), "slider.horizontal.3",
                                    open(MainSection::general)));
    const bool pinned = state_.isPinned();
    pin_ = new SymbolButton(
        pinned ? "pin.fill" : "pin",
        pinned ? SymbolButton::Colour([](const Theme& theme) { return theme.accent; })
               : SymbolButton::Colour([](const Theme& theme) { return theme.secondary; }),
        translated("panel.pin"));
    pin_->setToolTip(translated("panel.pin"));
    pin_->setCheckable(true);
    pin_->setChecked(pinned);
    connect(pin_, &QAbstractButton::clicked, this,
            [this] { state_.setPinned(!state_.isPinned()); });
    row->addWidget(pin_);
    return footer;
}

void PanelView::fitHeight(Measure measure) {
    // Summed from each shown element's own size for the panel's inner width, not from the box
    // layout's cached hints, which lag behind a card that came or went inside the column.
    const int inner = panelWidth - 2 * padding;
    int height = 2 * padding;
    int shown = 0;
    for (int index = 0; index < stack_->count(); ++index) {
        QWidget* element = stack_->itemAt(index)->widget();
        if (element == nullptr || element->isHidden()) continue;
        // Invalidating an element's layout posts it a layout request, whose handling asks this
        // panel for one again: only a render, which changed the elements, does it.
        if (QLayout* own = element->layout(); own && measure == Measure::afresh) own->invalidate();
        height += element->hasHeightForWidth() ? element->heightForWidth(inner)
                                               : element->sizeHint().height();
        ++shown;
    }
    if (shown > 1) height += spacing * (shown - 1);
    if (height != this->height() || minimumHeight() != height) setFixedHeight(height);
}

bool PanelView::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // The elements' layouts were laid out afresh before this request reached the panel.
    if (event->type() == QEvent::LayoutRequest) fitHeight(Measure::asLaidOut);
    return handled;
}

}  // namespace cobaltine

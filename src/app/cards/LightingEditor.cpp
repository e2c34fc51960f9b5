/*
 * Draws the lighting card and sends the user's changes as store actions. `build` makes the card's
 * frame (selector, groups, locks, sliders), then the fill methods put the current values in.
 * `update` keeps that frame while its shape is the same, refilling the effect and idle groups and
 * adjusting the brightness blocks in place; a changed shape or a newly selected zone builds a new
 * card. Row index ties `rows_`, `brightness_` and `drafts_` together, so the three must change in
 * step. Control callbacks make a fresh model when they fire, so they act on the state of that
 * moment.
 */
#include "app/cards/LightingEditor.h"

#include <QBoxLayout>

#include "app/cards/AdjustableRow.h"
#include "app/cards/DraftSlider.h"
#include "app/cards/Palette.h"
#include "app/cards/Swatches.h"
#include "app/cards/ValueLabels.h"
#include "app/kit/Card.h"
#include "app/kit/Choice.h"
#include "app/kit/Dropdown.h"
#include "app/kit/FittedRow.h"
#include "app/kit/KitFont.h"
#include "app/kit/KitLabel.h"
#include "app/kit/MetricRow.h"
#include "app/kit/Segmented.h"
#include "app/localization/Tr.h"

namespace cobaltine {

namespace {

using Model = LightingEditorModel;

// A zone named by number passes the number into a shared text; a zone named by place has a text of
// its own.
QString zoneLabel(const ZoneName& name) {
    if (const auto* number = std::get_if<int>(&name.name))
        return cobaltine::tr(Model::zoneKey(name), *number);
    return cobaltine::tr(Model::zoneKey(name));
}

QString effectText(LightEffect::Kind kind) {
    return cobaltine::tr(Model::effectKey(kind));
}

// A key's text, or the number itself where the value has no key.
QString keyOrNumber(const std::optional<std::string>& key, int number) {
    return key ? cobaltine::tr(*key) : QString::number(number);
}

// The value of a choice is the speed's index in the option's list, because that index is what
// `chooseSpeed` writes into the effect.
std::vector<ChoiceOption<int>> speedChoices(const EffectOption& option) {
    std::vector<ChoiceOption<int>> choices;
    for (std::size_t i = 0; i < option.speeds().size(); ++i) {
        const auto& speed = option.speeds()[i];
        choices.push_back(
            {static_cast<int>(i), keyOrNumber(Model::speedKey(speed), speed.number().value_or(0))});
    }
    return choices;
}

QString brightnessTitle(const BrightnessRow& row) {
    const QString title = cobaltine::tr("label.brightness");
    if (!row.name) return title;
    return title + QString::fromUtf8(" \u00b7 ") + zoneLabel(*row.name);
}

// The draft is snapped to an allowed value before it is turned into a percentage, so the label
// shows during a drag what a commit would write, not the raw slider position.
QString percentText(const BrightnessRow& row, std::optional<double> draft) {
    return cobaltine::tr("unit.percent", Model::percent(Model::working(row.brightness, draft),
                                                        row.brightness.bounds()));
}

// Empties a group for refilling. Deleting the layout item does not delete its widget, so the
// widget is hidden at once and deleted later; otherwise old and new controls would show together
// until the event loop runs.
void clear(QWidget* group) {
    auto* layout = group->layout();
    while (auto* item = layout->takeAt(0)) {
        if (auto* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();  // a control in it may have led here
        }
        delete item;
    }
}

QWidget* column(QWidget* parent = nullptr) {
    auto* widget = new QWidget(parent);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Card::spacing);
    return widget;
}

// What decides whether a redraw can keep the card: the selector's entries, the brightness rows'
// zones and names, and which groups there are.
bool sameShape(const Model& a, const std::vector<BrightnessRow>& aRows, const LightingState& aState,
               const Model& b, const std::vector<BrightnessRow>& bRows,
               const LightingState& bState) {
    // The selector's list is empty for linked zones, so linking or unlinking several zones also
    // counts as a new shape.
    if (a.selector() != b.selector()) return false;
    if (aRows.size() != bRows.size()) return false;
    for (std::size_t i = 0; i < aRows.size(); ++i)
        if (aRows[i].zones != bRows[i].zones || aRows[i].name != bRows[i].name) return false;
    // Only the presence of the idle settings matters here, since `fillIdle` redraws their content
    // on each update.
    return aState.idle.has_value() == bState.idle.has_value() &&
           aState.isVolatile == bState.isVolatile;
}

}  // namespace

LightingEditor::LightingEditor(Values values, const CardEnvironment& environment, QWidget* parent)
    : QWidget(parent), values_(std::move(values)), environment_(environment) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    build();
}

// Made anew on each call from the current values and selection, so a callback should call it when
// it fires instead of keeping an earlier model.
LightingEditorModel LightingEditor::model() const {
    return {values_.lighting, selection_, values_.effects, values_.locks};
}

void LightingEditor::update(Values values) {
    // The old state has to be captured before `values_` is replaced, as the comparison needs both
    // sides.
    const LightingState before = values_.lighting;
    const auto beforeModel = model();
    const auto beforeRows = rows_;
    values_ = std::move(values);
    const auto next = model();
    const auto nextRows = next.brightnessRows();
    if (!sameShape(beforeModel, beforeRows, before, next, nextRows, values_.lighting)) {
        build();
        return;
    }
    // Must come before `updateBrightness`, which reads `rows_`. The slider callbacks also look
    // rows up by index here, so a later commit uses the new bounds and zones. `drafts_` is left
    // alone to let a running drag go on.
    rows_ = nextRows;
    fillEffect(next);
    updateBrightness(next);
    fillIdle();
}

// Changes only what the card edits and sends nothing to the device. Drafts are keyed by row index
// and would otherwise pass to whichever row has that index for the new selection.
void LightingEditor::select(std::optional<LightZone> zone) {
    selection_ = zone;
    drafts_.clear();
    build();
}

// Takes the model's optional result as it is: a change the model turned down, such as a speed
// without a known effect, is dropped here.
void LightingEditor::send(const std::optional<StoreAction>& action) const {
    if (action) environment_.act(*action);
}

Lockable* LightingEditor::lockable(QWidget* content) const {
    return new Lockable({content}, environment_.kitText, environment_.requestPermission);
}

void LightingEditor::build() {
    if (card_ != nullptr) {
        card_->hide();
        card_->deleteLater();  // the selector or a control of the old card may have led here
    }
    const auto current = model();
    rows_ = current.brightnessRows();
    brightness_.clear();
    drafts_.clear();  // the sliders they belonged to are gone
    // These parts belonged to the old card and are made below only under a condition. Left as they
    // were, they would point into a card about to be deleted, and `fillIdle` takes a null group to
    // mean there are no idle rows.
    selector_ = nullptr;
    idleGroup_ = nullptr;
    idleLock_ = nullptr;

    // Without entries the selector stays null and the heading has none. An entry without a zone
    // stands for all zones.
    if (const auto entries = current.selector(); !entries.empty()) {
        std::vector<ChoiceOption<std::optional<LightZone>>> options;
        for (const auto& entry : entries)
            options.push_back(
                {entry.zone, entry.name ? zoneLabel(*entry.name) : cobaltine::tr("zone.all")});
        selector_ = new Segmented<std::optional<LightZone>>(
            std::move(options), std::optional(selection_), std::nullopt,
            [this](const std::optional<LightZone>& zone) { select(zone); });
    }
    card_ = new Card(cobaltine::tr("label.lighting"), selector_);
    layout()->addWidget(card_);

    // Groups are added in the order they appear on the card: effect, brightness, idle, then the
    // note. The effect and idle groups start empty and are filled at the end.
    effectGroup_ = column();
    effectLock_ = lockable(effectGroup_);
    card_->addContent(effectLock_);

    auto* brightnessGroup = column();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const BrightnessRow& row = rows_[i];
        auto* percent = new QLabel(percentText(row, std::nullopt));
        percent->setTextFormat(Qt::PlainText);
        percent->setFont(kitFont(13, QFont::Medium));
        const auto bounds = row.brightness.bounds();
        auto* slider = new DraftSlider(
            bounds, row.brightness.value,
            [this, i](double draft) {
                // A drag only records the draft and rewrites the label; no action goes out. The
                // size check covers a call made while the slider is being built, before its block
                // is in `brightness_`.
                drafts_[i] = draft;
                if (i < brightness_.size())
                    brightness_[i].percent->setText(percentText(rows_.at(i), draft));
            },
            [this, i](double draft) {
                // The draft goes before the action is sent, so a redraw caused by the action shows
                // the reported value instead of the finished drag.
                drafts_.erase(i);
                if (i < rows_.size()) send(Model::commitBrightness(rows_[i], draft));
            });
        slider->setFont(kitFont(11));
        slider->setAccessibleName(cobaltine::tr("label.brightness"));
        auto* block = column();
        block->layout()->setSpacing(2);
        block->layout()->addWidget(new MetricRow(brightnessTitle(row), percent));
        block->layout()->addWidget(slider);
        brightnessGroup->layout()->addWidget(block);
        // Pushed once per row in row order, which keeps index i the same in `rows_` and
        // `brightness_`.
        brightness_.push_back({percent, slider});
    }
    brightnessLock_ = lockable(brightnessGroup);
    card_->addContent(brightnessLock_);

    if (values_.lighting.idle) {
        idleGroup_ = column();
        idleLock_ = lockable(idleGroup_);
        card_->addContent(idleLock_);
    }
    if (values_.lighting.isVolatile)
        card_->addContent(new KitLabel(cobaltine::tr("lighting.volatile"), kitFont(12),
                                       KitLabel::Fit::wrap, KitLabel::secondary));
    // The fill methods write into the groups, locks and labels made above, so they come last.
    fillEffect(current);
    updateBrightness(current);
    fillIdle();
}

// Redraws the whole effect group, since which rows it has depends on the effect shown: its speeds,
// directions, palettes and colours.
void LightingEditor::fillEffect(const LightingEditorModel& shown) {
    clear(effectGroup_);
    effectLock_->setLock(shown.effectLock());
    auto* group = effectGroup_->layout();
    const auto& effect = shown.effect();
    const auto& options = shown.options();
    // An option is found only for the kind of a known effect, so wherever `option` is set,
    // `effect` is set too and can be dereferenced.
    const auto option = shown.option();

    // With nothing to choose from, which also happens when the shown zones share no option, the
    // effect is plain text, or the group stays empty if no effect is known.
    if (options.empty()) {
        if (effect) {
            auto* value = new QLabel(effectText(effect->kind));
            value->setTextFormat(Qt::PlainText);
            value->setFont(kitFont(13, QFont::Medium));
            group->addWidget(new MetricRow(cobaltine::tr("label.effect"), value));
        }
        return;
    }

    // Several options may have the same kind; the kind is listed once, at the place of its first
    // option.
    std::vector<ChoiceOption<LightEffect::Kind>> kinds;
    for (const auto& o : options)
        if (std::none_of(kinds.begin(), kinds.end(),
                         [&](const auto& k) { return k.value == o.kind(); }))
            kinds.push_back({o.kind(), effectText(o.kind())});
    const QString effectLabel = cobaltine::tr("label.effect");
    auto* kindChoice = new Choice<LightEffect::Kind>(
        effectLabel, std::move(kinds), effect ? std::optional(effect->kind) : std::nullopt,
        [this](const LightEffect::Kind& kind) {
            // The options are read again at the pick, and the first one of the picked kind is
            // applied, matching how the list was made. If the kind is no longer offered, nothing
            // is sent.
            const auto current = model();
            for (const auto& o : current.options())
                if (o.kind() == kind) {
                    send(current.choose(o, cobaltine::palette));
                    return;
                }
        });

    // Numbered speeds go into a drop-down on the same line as the effect choice; named speeds get
    // a segmented row of their own further down.
    if (option && Model::isNumbered(*option)) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(kindChoice, 1);
        const QString paceLabel = cobaltine::tr(Model::paceKey(*option));
        line->addWidget(
            new KitLabel(paceLabel, kitFont(13), KitLabel::Fit::natural, KitLabel::secondary));
        auto* speeds = new Dropdown<int>(paceLabel, speedChoices(*option), effect->speed,
                                         [this](const int& i) { send(model().chooseSpeed(i)); });
        speeds->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        line->addWidget(speeds);
        group->addWidget(row);
    } else {
        group->addWidget(kindChoice);  // its label titles the drop-down form
    }
    // The remaining rows are parameters of the option. An effect that the shared options do not
    // include still has the choice above, but no parameters.
    if (!option) return;

    if (!option->speeds().empty() && !Model::isNumbered(*option))
        group->addWidget(new FittedRow(
            cobaltine::tr(Model::paceKey(*option)),
            new Segmented<int>(speedChoices(*option), effect->speed, std::nullopt,
                               [this](const int& i) { send(model().chooseSpeed(i)); })));
    if (option->hasDirection()) {
        std::vector<ChoiceOption<int>> arrows;
        // The position of an arrow is the direction number that `chooseDirection` decodes, so the
        // order of the texts must be kept.
        const auto texts = Model::directions(*option);
        for (std::size_t i = 0; i < texts.size(); ++i)
            arrows.push_back({static_cast<int>(i), QString::fromStdString(texts[i])});
        group->addWidget(new FittedRow(
            cobaltine::tr("effect.direction"),
            new Segmented<int>(std::move(arrows), shown.direction(), std::nullopt,
                               [this](const int& d) { send(model().chooseDirection(d)); })));
    }
    // A single palette leaves nothing to choose, so the row appears from two on.
    if (option->palettes().size() >= 2) {
        std::vector<ChoiceOption<EffectPalette>> palettes;
        for (const auto& palette : option->palettes())
            palettes.push_back({palette, keyOrNumber(Model::paletteKey(palette),
                                                     palette.colorCount().value_or(0))});
        group->addWidget(new FittedRow(
            cobaltine::tr("effect.colors"),
            new Segmented<EffectPalette>(std::move(palettes), effect->palette(), std::nullopt,
                                         [this](const EffectPalette& p) {
                                             send(model().choosePalette(p, cobaltine::palette));
                                         })));
    }
    // One row of swatches per colour of the effect. A lone colour needs no label; from two on they
    // are numbered from 1, so index 0 reads as colour 1 while the callback still passes 0.
    const auto& colors = effect->colors;
    for (std::size_t i = 0; i < colors.size(); ++i) {
        auto* swatches = new Swatches(
            colors[i], [this, i](RGB color) { send(model().chooseColor(i, color)); }, environment_);
        if (colors.size() < 2)
            group->addWidget(swatches);
        else
            group->addWidget(new FittedRow(
                cobaltine::tr("effect.color.numbered", static_cast<int>(i + 1)), swatches));
    }
}

void LightingEditor::updateBrightness(const LightingEditorModel& shown) {
    brightnessLock_->setLock(shown.brightnessLock());
    for (std::size_t i = 0; i < rows_.size() && i < brightness_.size(); ++i) {
        const auto draft = drafts_.find(i);
        const bool isDragged = draft != drafts_.end();
        // A row being dragged keeps its draft in the label; the others show the reported value.
        // Without this, a redraw during a drag would make the label jump back.
        brightness_[i].percent->setText(
            percentText(rows_[i], isDragged ? std::optional(draft->second) : std::nullopt));
        brightness_[i].slider->place(rows_[i].brightness.bounds(), rows_[i].brightness.value);
    }
}

// Does nothing for a device without idle settings, for which `build` made no group.
void LightingEditor::fillIdle() {
    if (idleGroup_ == nullptr || !values_.lighting.idle) return;
    clear(idleGroup_);
    const auto current = model();
    idleLock_->setLock(current.idleLock());
    const LightIdle& idle = *values_.lighting.idle;
    // The group's lock covers this row: it has none of its own.
    idleGroup_->layout()->addWidget(new AdjustableRow(
        cobaltine::tr("lighting.idle"), idle.timeout, std::nullopt,
        [this](int seconds) {
            // Looks the idle settings up again because `values_` may have been replaced since the
            // row was made; the timeout is then sent with the effect that is current.
            if (values_.lighting.idle) send(Model::setIdleTimeout(*values_.lighting.idle, seconds));
        },
        environment_,
        [idle](int seconds) {
            // `idle` is captured as a copy, so the label text does not depend on `values_`, whose
            // content each update replaces. The timeout that means "never" gets its own text, any
            // other a duration.
            const auto key = Model::idleKey(idle, seconds);
            return key ? CardText::key(*key) : durationLabel(seconds);
        }));
    // Without idle effects to pick from, the timeout row stands alone.
    if (idle.effects.empty()) return;
    std::vector<ChoiceOption<LightEffect::Kind>> kinds;
    for (auto kind : idle.effects)
        kinds.push_back({kind, effectText(kind)});
    const QString label = cobaltine::tr("lighting.idle.effect");
    idleGroup_->layout()->addWidget(new FittedRow(
        label, new Choice<LightEffect::Kind>(
                   label, std::move(kinds), idle.effect, [this](const LightEffect::Kind& kind) {
                       if (values_.lighting.idle)
                           send(Model::setIdleEffect(*values_.lighting.idle, kind));
                   })));
}

}  // namespace cobaltine

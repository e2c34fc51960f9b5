/*
 * Shows a device name and a list of audio settings, and turns edits into store actions. build()
 * makes the whole card and ends in fillSettings(), which makes the setting rows. update() compares
 * old and new values and does the least that suffices: update the widgets in place, refill the
 * rows or rebuild the card. The null state of the name pointers tells which form of the name is on
 * show.
 */
#include "app/cards/AudioCard.h"

#include <QBoxLayout>
#include <QLocale>

#include "app/cards/AdjustableRow.h"
#include "app/cards/LanguageName.h"
#include "app/cards/ValueLabels.h"
#include "app/kit/Card.h"
#include "app/kit/KitFont.h"
#include "app/kit/KitLabel.h"
#include "app/kit/MetricRow.h"
#include "app/localization/Language.h"
#include "app/localization/Tr.h"

namespace cobaltine {

namespace {

// A setting without labels gives an empty map, so unlabelled settings compare equal in update()
// and their values fall back to the unit's text.
std::map<int, ChoiceLabel> labelsOf(const AudioState& audio, AudioSetting setting) {
    const auto found = audio.labels.find(setting);
    return found == audio.labels.end() ? std::map<int, ChoiceLabel>{} : found->second;
}

}  // namespace

// levelKey() gives none only when the label holds no named level. The label is then read as a
// language code, and std::get throws if it holds anything else.
CardText choiceLabelText(const ChoiceLabel& label) {
    if (const auto key = AudioCardModel::levelKey(label)) return CardText::key(*key);
    const auto& code = std::get<std::string>(label.label);
    const auto locale = interfaceLocale(Language::shared().code(), QLocale::system().uiLanguages());
    return {CardText::Kind::plain, languageName(code, locale), std::nullopt};
}

AudioCard::AudioCard(Values values, std::vector<AudioSetting> shown,
                     const CardEnvironment& environment, QWidget* parent)
    : QWidget(parent),
      values_(std::move(values)),
      shown_(std::move(shown)),
      environment_(environment) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    build();
}

void AudioCard::update(Values values) {
    const auto before = std::move(values_);
    values_ = std::move(values);
    // The name's widgets depend on whether there is a name and whether it can be edited. Past this
    // check, a non-null nameField_ or nameText_ means that the old and new names are both present,
    // which the dereferences below rely on.
    const bool sameName = before.name.has_value() == values_.name.has_value() &&
                          (!before.name || before.name->isEditable() == values_.name->isEditable());
    if (!sameName) {
        build();
        return;
    }
    if (nameLock_ != nullptr) nameLock_->setLock(lockOf(values_.locks, Stored::deviceName));
    // The field follows the device's name only when the name itself changed.
    if (nameField_ != nullptr && before.name->value != values_.name->value)
        nameField_->setText(QString::fromStdString(values_.name->value));
    if (nameText_ != nullptr) nameText_->setPlain(QString::fromStdString(values_.name->value));

    // The rows stay while the same settings have the same value names; else they are made anew.
    const auto rows =
        values_.audio ? AudioCardModel::rows(*values_.audio, shown_) : std::vector<AudioSetting>{};
    // Without old audio this is false, and the short-circuit in the loop then keeps *before.audio
    // from being read. The labels must match too, since each row's naming callback holds the
    // labels it was made with.
    bool sameRows = rows == rows_ && before.audio.has_value();
    for (AudioSetting setting : rows)
        sameRows =
            sameRows && labelsOf(*before.audio, setting) == labelsOf(*values_.audio, setting);
    if (!sameRows) {
        fillSettings();
        return;
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const AudioSetting setting = rows_[i];
        settingRows_[i]->update(AudioCardModel::ordered(values_.audio->settings.at(setting),
                                                        labelsOf(*values_.audio, setting)),
                                lockOf(values_.locks, Stored::audio(setting)));
    }
}

// The old card is hidden at once, so it takes no room in the layout while it waits for deletion.
void AudioCard::build() {
    if (card_ != nullptr) {
        card_->hide();
        card_->deleteLater();  // the name field's Return may have led here
    }
    nameLock_ = nullptr;
    nameField_ = nullptr;
    nameText_ = nullptr;
    card_ = new Card(cobaltine::tr("nav.audio"));
    layout()->addWidget(card_);

    if (values_.name) {
        QWidget* value = nullptr;
        if (!values_.name->isEditable()) {
            // The device's own text: shown as it is, never read as markup.
            nameText_ = new KitLabel(QString::fromStdString(values_.name->value),
                                     kitFont(13, QFont::Medium), KitLabel::Fit::natural);
            value = nameText_;
        } else {
            nameField_ = new QLineEdit(QString::fromStdString(values_.name->value));
            nameField_->setAccessibleName(cobaltine::tr("audio.name"));
            nameField_->setFixedWidth(nameFieldWidth);
            // The field is the context object, so the connection ends with it when the card is
            // rebuilt.
            QObject::connect(nameField_, &QLineEdit::returnPressed, nameField_,
                             [this] { commitName(); });
            value = nameField_;
        }
        nameLock_ = new Lockable({new MetricRow(cobaltine::tr("audio.name"), value)},
                                 environment_.kitText, environment_.requestPermission);
        nameLock_->setLock(lockOf(values_.locks, Stored::deviceName));
        card_->addContent(nameLock_);
    }
    settings_ = new QWidget;
    auto* column = new QVBoxLayout(settings_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Card::spacing);
    card_->addContent(settings_);
    fillSettings();
}

void AudioCard::fillSettings() {
    auto* column = settings_->layout();
    // takeAt() hands over the layout item, which has to be deleted here; the widget is a separate
    // object and lives on until its deferred deletion.
    while (auto* item = column->takeAt(0)) {
        if (auto* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();  // its own change may have led here
        }
        delete item;
    }
    settingRows_.clear();
    rows_ =
        values_.audio ? AudioCardModel::rows(*values_.audio, shown_) : std::vector<AudioSetting>{};
    for (AudioSetting setting : rows_) {
        const auto labels = labelsOf(*values_.audio, setting);
        const Adjustable choice =
            AudioCardModel::ordered(values_.audio->settings.at(setting), labels);
        auto* row = new AdjustableRow(
            cobaltine::tr("audio." + std::string(toText(setting))), choice,
            lockOf(values_.locks, Stored::audio(setting)),
            [this, setting](int value) {
                environment_.act(StoreAction::SetAudio{setting, value});
            },
            environment_,
            [labels, choice](int value) {
                const auto found = labels.find(value);
                if (found != labels.end()) return choiceLabelText(found->second);
                return adjustableLabel(value, choice);
            });
        column->addWidget(row);
        settingRows_.push_back(row);
    }
}

// The field gets the cleaned text even when nothing is sent, for example when only spaces around
// the current name were added. It is set before the action goes out, since acting may bring an
// update() that sets the field itself or replaces it.
void AudioCard::commitName() {
    if (!values_.name || nameField_ == nullptr) return;
    const auto commit = AudioCardModel::commitName(nameField_->text().toStdString(), *values_.name);
    if (!commit) return;
    nameField_->setText(QString::fromStdString(commit->shown));
    if (commit->action) environment_.act(*commit->action);
}

}  // namespace cobaltine

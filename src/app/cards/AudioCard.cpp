#include "app/cards/AudioCard.h"

#include <QBoxLayout>
#include <QLocale>

#include "app/cards/LanguageName.h"
#include "app/cards/SharedCardPieces.h"
#include "app/kit/Card.h"
#include "app/kit/KitFont.h"
#include "app/kit/KitLabel.h"
#include "app/kit/MetricRow.h"
#include "app/localization/Tr.h"

namespace cobaltine {

QString choiceLabelText(const ChoiceLabel& label) {
    if (const auto key = AudioCardModel::levelKey(label)) return cobaltine::tr(*key);
    const auto& code = std::get<std::string>(label.label);
    const auto locale = interfaceLocale(Language::shared().code(), QLocale::system().uiLanguages());
    return QString::fromStdString(languageName(code, locale));
}

AudioCard::AudioCard(Values values, std::vector<AudioSetting> shown, Perform perform,
                     TextLookup lockText, Lockable::RequestPermission request, QWidget* parent)
    : QWidget(parent),
      values_(std::move(values)),
      shown_(std::move(shown)),
      perform_(std::move(perform)),
      lockText_(std::move(lockText)),
      request_(std::move(request)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    build();
}

std::optional<Lock> AudioCard::lockOf(const Stored& key) const {
    const auto found = values_.locks.find(key);
    if (found == values_.locks.end()) return std::nullopt;
    return found->second;
}

void AudioCard::update(Values values) {
    const auto before = values_;
    values_ = std::move(values);
    const bool sameName = before.name.has_value() == values_.name.has_value() &&
                          (!before.name || before.name->isEditable() == values_.name->isEditable());
    if (!sameName) {
        build();
        return;
    }
    fillSettings();
    if (nameLock_ != nullptr) nameLock_->setLock(lockOf(Stored::deviceName));
    // The field follows the device's name only when the name itself changed.
    if (nameField_ != nullptr && before.name->value != values_.name->value)
        nameField_->setText(QString::fromStdString(values_.name->value));
    if (nameText_ != nullptr) nameText_->setPlain(QString::fromStdString(values_.name->value));
}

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
            QObject::connect(nameField_, &QLineEdit::returnPressed, nameField_,
                             [this] { commitName(); });
            value = nameField_;
        }
        nameLock_ =
            new Lockable({new MetricRow(cobaltine::tr("audio.name"), value)}, lockText_, request_);
        nameLock_->setLock(lockOf(Stored::deviceName));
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
    while (auto* item = column->takeAt(0)) {
        if (auto* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();  // its own change may have led here
        }
        delete item;
    }
    rows_ =
        values_.audio ? AudioCardModel::rows(*values_.audio, shown_) : std::vector<AudioSetting>{};
    for (AudioSetting setting : rows_) {
        const auto labels = values_.audio->labels.contains(setting)
                                ? values_.audio->labels.at(setting)
                                : std::map<int, ChoiceLabel>{};
        const Adjustable choice =
            AudioCardModel::ordered(values_.audio->settings.at(setting), labels);
        column->addWidget(adjustableRow({
            .label = cobaltine::tr("audio." + std::string(toText(setting))),
            .choice = choice,
            .lock = lockOf(Stored::audio(setting)),
            .apply =
                [this, setting](int value) {
                    const auto perform = perform_;
                    if (perform) perform(StoreAction::SetAudio{setting, value});
                },
            .name =
                [labels, choice](int value) {
                    const auto found = labels.find(value);
                    if (found != labels.end()) return choiceLabelText(found->second);
                    return adjustableText(value, choice);
                },
            .lockText = lockText_,
            .request = request_,
        }));
    }
}

void AudioCard::commitName() {
    if (!values_.name || nameField_ == nullptr) return;
    const auto commit = AudioCardModel::commitName(nameField_->text().toStdString(), *values_.name);
    if (!commit) return;
    nameField_->setText(QString::fromStdString(commit->shown));
    if (!commit->action) return;
    const auto perform = perform_;  // performing may redraw this card
    if (perform) perform(*commit->action);
}

}  // namespace cobaltine

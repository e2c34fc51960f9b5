#pragma once
// AudioCard: a headset's audio card: the device name, editable within the device's byte limit
// (read-only below 1 byte), and one row per audio setting to show that the device has, with
// named levels in rank order and prompt languages named in the interface language.
//
// The name field takes the device's name when it first shows and whenever that name changes,
// also while the user types; Return writes the cleaned name; leaving the field writes nothing.
#include <QLineEdit>
#include <QWidget>
#include <optional>
#include <vector>

#include "app/cards/AudioCardModel.h"
#include "app/cards/CardEnvironment.h"
#include "app/cards/SettingLocks.h"

namespace cobaltine {

class AdjustableRow;
class Card;
class KitLabel;

class AudioCard : public QWidget {
  public:
    struct Values {
        std::optional<AudioState> audio;
        std::optional<EditableName> name;
        SettingLocks locks;  // the selected device's
    };

    AudioCard(Values values, std::vector<AudioSetting> shown, const CardEnvironment& environment,
              QWidget* parent = nullptr);

    void update(Values values);

    // The editable name field, or the read-only name; null when absent.
    [[nodiscard]] QLineEdit* nameField() const { return nameField_; }
    [[nodiscard]] KitLabel* nameText() const { return nameText_; }
    [[nodiscard]] const std::vector<AudioSetting>& rows() const { return rows_; }
    [[nodiscard]] const std::vector<AdjustableRow*>& settingRows() const { return settingRows_; }

    static constexpr int nameFieldWidth = 220;

  private:
    void build();
    void fillSettings();
    void commitName();

    Values values_;
    std::vector<AudioSetting> shown_;
    CardEnvironment environment_;
    Card* card_ = nullptr;
    Lockable* nameLock_ = nullptr;
    QLineEdit* nameField_ = nullptr;
    KitLabel* nameText_ = nullptr;
    QWidget* settings_ = nullptr;
    std::vector<AudioSetting> rows_;
    std::vector<AdjustableRow*> settingRows_;
};

// The text of a labelled value: a level's key, or a language's name in the interface language.
[[nodiscard]] CardText choiceLabelText(const ChoiceLabel& label);

}  // namespace cobaltine

#pragma once
// AudioCard: a headset's audio card: the device name, editable within the device's byte limit
// (read-only below 1 byte), and one row per audio setting to show that the device has, with
// named levels in rank order and prompt languages named in the interface language.
//
// The name field takes the device's name when it first shows and whenever that name changes,
// also while the user types; Return writes the cleaned name; leaving the field writes nothing.
#include <QLineEdit>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "app/cards/AudioCardModel.h"
#include "app/kit/Lockable.h"
#include "app/kit/TextLookup.h"
#include "peripherals/device/Stored.h"

namespace cobaltine {

class Card;
class KitLabel;

class AudioCard : public QWidget {
  public:
    using Perform = std::function<void(const StoreAction&)>;

    struct Values {
        std::optional<AudioState> audio;
        std::optional<EditableName> name;
        std::map<Stored, Lock> locks;  // the selected device's
    };

    AudioCard(Values values, std::vector<AudioSetting> shown, Perform perform, TextLookup lockText,
              Lockable::RequestPermission request, QWidget* parent = nullptr);

    void update(Values values);

    // The editable name field, or the read-only name; null when absent.
    [[nodiscard]] QLineEdit* nameField() const { return nameField_; }
    [[nodiscard]] KitLabel* nameText() const { return nameText_; }
    [[nodiscard]] const std::vector<AudioSetting>& rows() const { return rows_; }

    static constexpr int nameFieldWidth = 220;

  private:
    void build();
    void fillSettings();
    void commitName();
    [[nodiscard]] std::optional<Lock> lockOf(const Stored& key) const;

    Values values_;
    std::vector<AudioSetting> shown_;
    Perform perform_;
    TextLookup lockText_;
    Lockable::RequestPermission request_;
    Card* card_ = nullptr;
    Lockable* nameLock_ = nullptr;
    QLineEdit* nameField_ = nullptr;
    KitLabel* nameText_ = nullptr;
    QWidget* settings_ = nullptr;
    std::vector<AudioSetting> rows_;
};

// The text of a labelled value: a level's key in the interface language, or a language's name.
[[nodiscard]] QString choiceLabelText(const ChoiceLabel& label);

}  // namespace cobaltine

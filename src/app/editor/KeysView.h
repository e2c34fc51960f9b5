#pragma once
// KeysView: the keys page of a keyboard: a card with the keyboard drawing and the group row, and
// the selection card, whose extra rows are the travel rows (actuation point, rapid trigger) of the
// selected analog keys and the snap-tap switch of two of them. The travel shown is read from the
// device for the first selected analog key, once per `Reading` (the key, the store's generation,
// the active profile); a newer reading cancels the older.
#include <QPointer>
#include <QScrollArea>
#include <memory>
#include <optional>
#include <stop_token>

#include "app/editor/InputMapEnvironment.h"
#include "app/editor/KeyboardDrawing.h"
#include "app/editor/SelectionCard.h"
#include "app/inputs/KeysPageModel.h"
#include "app/view/RenderPass.h"

class QLabel;
class QToolButton;

namespace cobaltine {

class TravelSlider;
class RapidTriggerRows;
class ToggleRow;

class KeysView : public QScrollArea {
  public:
    KeysView(InputMapEnvironment environment, std::shared_ptr<InputsModel> model,
             QWidget* parent = nullptr);
    ~KeysView() override;

    [[nodiscard]] KeyboardDrawing* drawing() const { return drawing_; }
    [[nodiscard]] QToolButton* groupMenu() const { return groupMenu_; }
    [[nodiscard]] SelectionCard* selectionCard() const { return card_; }
    // The travel rows and the snap-tap row, null while not shown.
    [[nodiscard]] TravelSlider* actuation() const { return actuation_; }
    [[nodiscard]] RapidTriggerRows* rapidTrigger() const { return rapidTrigger_; }
    [[nodiscard]] ToggleRow* snapTap() const { return snapTap_; }
    [[nodiscard]] const std::optional<Travel>& travel() const { return travel_; }

  private:
    void render();
    void drawKeyboard();
    void renderTravel();
    void startReading(const KeysPageModel::Reading& reading);
    static Task<void> readTravel(Task<std::optional<Travel>> read, QPointer<KeysView> view,
                                 std::stop_token token);

    InputMapEnvironment environment_;
    std::shared_ptr<InputsModel> model_;
    KeyboardDrawing* drawing_ = nullptr;
    QWidget* groupRow_ = nullptr;
    QToolButton* groupMenu_ = nullptr;
    QLabel* multiple_ = nullptr;
    QWidget* extra_ = nullptr;
    SelectionCard* card_ = nullptr;
    TravelSlider* actuation_ = nullptr;
    RapidTriggerRows* rapidTrigger_ = nullptr;
    ToggleRow* snapTap_ = nullptr;
    std::vector<InputGroup::Name> shownGroups_;
    std::optional<KeysPageModel::Reading> reading_;
    std::stop_source readingStop_;
    std::optional<Travel> travel_;
    std::unique_ptr<RenderPass> pass_;
};

}  // namespace cobaltine

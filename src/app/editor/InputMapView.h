#pragma once
// InputMapView: the main window's page on which the buttons of a mouse or the keys of a keyboard
// are remapped: a header with the device's name, the set and layer pickers and the profile menu;
// the slots (the button list or the keyboard drawing, with the enabling card of the software
// remapper while it is off for a keyboard the computer remaps); the model's status line; the
// permission button; and the footer with open, save, restore, identify, discard and apply. Apply
// is the page's default action: Return and Enter trigger it while enabled, after a focused field
// had the key first.
//
// While shown, the page hands every layout the store publishes for the device to the model
// (`adopt`, a newer layout cancelling the older run) and, while the device does not announce its
// profile changes, polls its active profile (`watchActiveSet`); hiding the page stops both and
// ends identify mode.
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <stop_token>

#include "app/editor/InputMapEnvironment.h"
#include "app/inputs/InputMapPageModel.h"
#include "app/view/RenderPass.h"

class QAction;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QHBoxLayout;
class QVBoxLayout;

namespace cobaltine {

class AccentToggle;
class ButtonsView;
class Card;
class KeysView;
class KitLabel;

class InputMapView : public QWidget {
  public:
    static constexpr int padding = 12;
    static constexpr int spacing = 8;
    static constexpr double waitingOpacity = 0.45;

    InputMapView(InputMapEnvironment environment, std::shared_ptr<InputsModel> model,
                 InputLayout layout, QWidget* parent = nullptr);
    ~InputMapView() override;

    [[nodiscard]] const std::shared_ptr<InputsModel>& model() const { return model_; }
    [[nodiscard]] QLabel* deviceName() const { return name_; }
    // Places a widget of the window's in the header, after the device's name and before the
    // profile menu: the offer to restore the device's original settings, which belongs to the
    // device, not to a band of its own above it.
    void setHeaderAccessory(QWidget* accessory);

    [[nodiscard]] QWidget* setPicker() const { return setPicker_; }
    [[nodiscard]] QWidget* layerPicker() const { return layerPicker_; }
    [[nodiscard]] QToolButton* profileMenu() const { return profileMenu_; }
    // The profile menu's items: activate, create, delete.
    [[nodiscard]] QAction* activateItem() const { return activate_; }
    [[nodiscard]] QAction* createItem() const { return create_; }
    [[nodiscard]] QAction* deleteItem() const { return remove_; }
    [[nodiscard]] QWidget* loading() const { return loading_; }
    [[nodiscard]] Card* enablingCard() const { return enablingCard_; }
    [[nodiscard]] QPushButton* enableButton() const { return enableButton_; }
    [[nodiscard]] KeysView* keysView() const { return keysView_; }
    [[nodiscard]] ButtonsView* buttonsView() const { return buttonsView_; }
    [[nodiscard]] KitLabel* message() const { return message_; }
    [[nodiscard]] QPushButton* permission() const { return permission_; }
    [[nodiscard]] QWidget* footer() const { return footer_; }
    [[nodiscard]] QPushButton* openButton() const { return open_; }
    [[nodiscard]] QPushButton* saveButton() const { return save_; }
    [[nodiscard]] QToolButton* restoreMenu() const { return restore_; }
    [[nodiscard]] AccentToggle* identify() const { return identify_; }
    [[nodiscard]] QPushButton* discardButton() const { return discard_; }
    [[nodiscard]] QPushButton* applyButton() const { return apply_; }
    // The profile waiting for the deletion's confirmation.
    [[nodiscard]] std::optional<int> deleting() const { return deleting_; }
    // Whether the adopt and watch tasks run.
    [[nodiscard]] bool isAdopting() const { return adoptStop_.has_value(); }
    [[nodiscard]] bool isWatching() const { return watchStop_.has_value(); }

    // The file actions of the footer.
    void open();
    void save();
    // Asks to delete a profile; the confirmation decides.
    void confirmDeletion(int profile);

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void render();
    void renderHeader(const InputMapPageModel& page);
    void renderSlots(const InputMapPageModel& page);
    void renderFooter(const InputMapPageModel& page);
    void keepTasks();
    void stopTasks();
    void run(Task<void> task);
    void load(int set);
    void manage(const InputMapPageModel::ProfileCommand& command);
    [[nodiscard]] InputLayout currentLayout() const;
    QWidget* makeFooter();

    InputMapEnvironment environment_;
    std::shared_ptr<InputsModel> model_;
    InputLayout initialLayout_;
    std::optional<int> deleting_;
    bool isShown_ = false;

    QLabel* name_ = nullptr;
    QHBoxLayout* header_ = nullptr;
    QWidget* setPicker_ = nullptr;
    std::optional<InputMapPageModel::Picker> setPickerShown_;
    QWidget* layerPicker_ = nullptr;
    std::optional<InputMapPageModel::Picker> layerPickerShown_;
    QToolButton* profileMenu_ = nullptr;
    std::optional<InputMapPageModel::ProfileMenu> shownMenu_;
    QAction* activate_ = nullptr;
    QAction* create_ = nullptr;
    QAction* remove_ = nullptr;
    QVBoxLayout* slots_ = nullptr;
    QWidget* loading_ = nullptr;
    Card* enablingCard_ = nullptr;
    QPushButton* enableButton_ = nullptr;
    KeysView* keysView_ = nullptr;
    ButtonsView* buttonsView_ = nullptr;
    KitLabel* message_ = nullptr;
    QPushButton* permission_ = nullptr;
    QWidget* footer_ = nullptr;
    QPushButton* open_ = nullptr;
    QPushButton* save_ = nullptr;
    QToolButton* restore_ = nullptr;
    QAction* restoreFactory_ = nullptr;
    AccentToggle* identify_ = nullptr;
    QPushButton* discard_ = nullptr;
    QPushButton* apply_ = nullptr;

    // The layout last handed to the model and the watch condition last seen, with the stop of
    // the task each started; none while the page is hidden.
    std::optional<InputLayout> adopted_;
    std::optional<std::stop_source> adoptStop_;
    std::optional<bool> watched_;
    std::optional<std::stop_source> watchStop_;
    std::stop_source pageStop_;  // every task the page started
    std::unique_ptr<RenderPass> pass_;
};

}  // namespace cobaltine

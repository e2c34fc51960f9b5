#pragma once
// PanelView: the menu-bar panel, 340 wide and exactly as tall as its content: the device
// selector; a message card, or the shown device's summary with its profile row, the movable
// cards, the compact notes and the red error lines; the update notice; and the footer (brand
// link, inputs, software, settings, pin). Every way into the main window goes through the
// source's `open`. The popup and the pinned panel each have one; they share the store and the
// application state, each keeping its own drag.
#include <QWidget>
#include <functional>
#include <optional>

#include "app/panel/CardColumn.h"
#include "app/panel/PanelSource.h"
#include "app/state/AppState.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace cobaltine {

class DeviceSelector;
class Notice;
class SectionNotes;
class SymbolButton;

class PanelView : public QWidget {
  public:
    // Builds one movable card's widget for the shown device; null when it has nothing to show.
    using CardBuilder = std::function<QWidget*(PanelCard card, const DeviceStore::Device& device,
                                               const SettingLocks& locks)>;

    static constexpr int panelWidth = 340;
    static constexpr int padding = 12;
    static constexpr int spacing = 8;

    PanelView(PanelSource source, AppState& state, CardBuilder build, QWidget* parent = nullptr);

    // Reads everything again and shows it; the application calls it from a render pass.
    void render();

    [[nodiscard]] CardColumn* column() const { return column_; }
    [[nodiscard]] SectionNotes* notes() const { return notes_; }
    [[nodiscard]] QWidget* summary() const { return summary_; }
    [[nodiscard]] QWidget* messageCard() const { return message_; }
    [[nodiscard]] QWidget* footer() const { return footer_; }
    [[nodiscard]] QPushButton* restoreButton() const { return restore_; }
    [[nodiscard]] QPushButton* updateButton() const { return update_; }
    [[nodiscard]] SymbolButton* pinButton() const { return pin_; }

  protected:
    bool event(QEvent* event) override;

  private:
    // How the elements' heights are taken: from their layouts invalidated first, or as their
    // layouts last laid them out.
    enum class Measure { afresh, asLaidOut };
    void fitHeight(Measure measure);
    [[nodiscard]] QWidget* buildMessage(const PanelModel::Message& message);
    [[nodiscard]] QWidget* buildSummary(const PanelModel& model);
    [[nodiscard]] QWidget* buildFooter(const PanelModel& model);
    void renderCards(const PanelModel& model);

    PanelSource source_;
    AppState& state_;
    CardBuilder build_;
    QVBoxLayout* stack_;
    DeviceSelector* selector_;
    QWidget* message_ = nullptr;
    QWidget* summary_ = nullptr;
    CardColumn* column_;
    SectionNotes* notes_;
    QLabel* unreadable_;
    QLabel* notice_;
    QPushButton* restore_;
    QPushButton* update_;
    QWidget* footer_ = nullptr;
    SymbolButton* pin_ = nullptr;
    // What the cards were built from: rebuilt only when it changes, so a control being used is
    // not replaced under the pointer by an unrelated render.
    std::optional<std::pair<DeviceStore::Device, std::vector<PanelCard>>> built_;
    std::optional<MainSection> restoreTarget_;
};

}  // namespace cobaltine

#pragma once
// PanelView: the menu-bar panel, 340 wide and exactly as tall as its content, up to the height
// its surface allows (the screen's), beyond which the column of cards scrolls: the device
// selector; a message card, or the shown device's summary with its profile row, the movable
// cards, the compact notes and the red error lines; the update notice; and the footer (brand
// link, inputs, software, settings, pin). Every way into the main window goes through the
// source's `open`. The popup and the pinned panel each have one; they share the store and the
// application state, each keeping its own drag.
//
// A render updates the summary, the cards and the footer in place, so a redraw for an unrelated
// change (a battery reading, a write's read-back) never takes a control from under the user's
// hand nor resets what a card keeps of its own (a chosen zone, a draft). A card is built when it
// appears, and every card anew for another device or another interface language.
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/panel/CardColumn.h"
#include "app/panel/PanelSource.h"
#include "app/report/ReportOffer.h"
#include "app/state/AppState.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace cobaltine {

class DeviceSelector;
class PanelFooter;
class PanelSummary;
class SectionNotes;
class SymbolButton;

class PanelView : public QWidget {
  public:
    // Shows the shown device's new values on a card's widget in place.
    using CardUpdate =
        std::function<void(const DeviceStore::Device& device, const SettingLocks& locks)>;
    // One movable card's widget (null when it has nothing to show) and its update (none: it stays
    // as built).
    struct BuiltCard {
        QWidget* widget = nullptr;
        CardUpdate update;
    };
    // Builds one movable card for the shown device.
    using CardBuilder = std::function<BuiltCard(PanelCard card, const DeviceStore::Device& device,
                                                const SettingLocks& locks)>;

    static constexpr int panelWidth = 340;
    static constexpr int padding = 12;
    static constexpr int spacing = 8;

    PanelView(PanelSource source, AppState& state, CardBuilder build, QWidget* parent = nullptr);

    // Reads everything again and shows it; the application calls it from a render pass.
    void render();

    [[nodiscard]] CardColumn* column() const { return column_; }
    // The scrolling frame of the column.
    [[nodiscard]] QScrollArea* columnFrame() const { return columnFrame_; }
    // The most the panel may be tall, none without a limit; past it the column scrolls.
    void setHeightLimit(std::optional<int> limit);
    // The least the column shows of itself when the panel is cut to its limit.
    static constexpr int leastColumn = 120;
    [[nodiscard]] SectionNotes* notes() const { return notes_; }
    [[nodiscard]] PanelSummary* summary() const { return summary_; }
    [[nodiscard]] QWidget* messageCard() const { return message_; }
    [[nodiscard]] PanelFooter* footer() const { return footer_; }
    [[nodiscard]] QPushButton* restoreButton() const { return restore_; }
    [[nodiscard]] QPushButton* updateButton() const { return update_; }
    [[nodiscard]] SymbolButton* pinButton() const;
    // Places the report offer under the summary; it renders with the panel.
    void setOffer(ReportOffer* offer);
    [[nodiscard]] ReportOffer* offer() const { return offer_; }

  protected:
    bool event(QEvent* event) override;

  private:
    // How the elements' heights are taken: from their layouts invalidated first, or as their
    // layouts last laid them out.
    enum class Measure { afresh, asLaidOut };
    // What the cards were built for: the shown device and the interface language's texts.
    struct Built {
        std::string deviceID;
        const void* texts = nullptr;
        std::vector<PanelCard> cards;
        std::map<PanelCard, CardUpdate> updates;
    };
    void fitHeight(Measure measure);
    [[nodiscard]] QWidget* buildMessage(const PanelModel::Message& message);
    void renderMessage(const PanelModel& model, bool isNewText);
    void renderSummary(const PanelModel& model, bool isNewText);
    void renderFooter(const PanelModel& model, bool isNewText);
    void renderCards(const PanelModel& model, const void* texts);

    PanelSource source_;
    AppState& state_;
    CardBuilder build_;
    QVBoxLayout* stack_;
    DeviceSelector* selector_;
    QWidget* message_ = nullptr;
    std::optional<PanelModel::Message> shownMessage_;
    PanelSummary* summary_ = nullptr;
    CardColumn* column_;
    QScrollArea* columnFrame_;
    std::optional<int> heightLimit_;
    ReportOffer* offer_ = nullptr;
    SectionNotes* notes_;
    QLabel* unreadable_;
    QLabel* notice_;
    QPushButton* restore_;
    QPushButton* update_;
    PanelFooter* footer_ = nullptr;
    // The interface language's table the texts were last made in.
    const void* texts_ = nullptr;
    std::optional<Built> built_;
    std::optional<MainSection> restoreTarget_;
};

}  // namespace cobaltine

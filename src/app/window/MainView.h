#pragma once
// MainView: the main window's content: a sidebar of fixed width listing the device group (the
// selected device's sections, then the software page when available) and the application group,
// and a detail column showing the shown section's page: for a device section its status notes
// (one card each) and that section's cards, the no-device page when no device is shown, and a
// stand-in page for the application's own pages. Device pages are disabled and faded while the
// store is busy or while the shown device is not the selected one.
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "app/cards/CardEnvironment.h"
#include "app/panel/PanelSource.h"
#include "app/panel/PanelView.h"
#include "app/state/AppState.h"
#include "app/window/MainWindowModel.h"
#include "app/window/Sidebar.h"

class QScrollArea;

namespace cobaltine {

class SectionNotes;

class MainView : public QWidget {
  public:
    // Builds the cards of a device section for the shown device; `canAct` is false while every
    // control must stay disabled.
    using PageBuilder = std::function<std::vector<QWidget*>(
        DeviceSection section, const DeviceStore::Device& device, const SettingLocks& locks,
        bool canAct)>;

    static constexpr int sidebarWidth = 190;
    static constexpr int spacing = 8;
    static constexpr int padding = 12;
    static constexpr double disabledOpacity = 0.4;

    MainView(PanelSource source, AppState& state, PageBuilder build, QWidget* parent = nullptr);

    // The builder of the application: the panel's cards for the device sections that show them,
    // and the hosts card on the hosts page.
    [[nodiscard]] static PageBuilder pages(PanelView::CardBuilder cards,
                                           CardEnvironment environment);
    // The panel cards a device section's page shows, in order (before the device's own filter).
    [[nodiscard]] static std::vector<PanelCard> sectionCards(DeviceSection section);

    // Reads everything again and shows it; the application calls it from a render pass.
    void render();

    [[nodiscard]] QScrollArea* sidebar() const { return sidebar_; }
    [[nodiscard]] QScrollArea* detail() const { return detail_; }
    // The sidebar's content: the device list and the two groups of section rows.
    [[nodiscard]] Sidebar* sidebarContent() const { return sidebarContent_; }
    // The page in the detail column and the section it shows (none: the no-device page).
    [[nodiscard]] QWidget* page() const { return page_; }
    [[nodiscard]] const std::optional<MainSection>& pageSection() const { return pageSection_; }

  private:
    struct Built {
        std::vector<MainSection> rows;
        std::optional<MainSection> section;
        std::optional<DeviceStore::Device> device;
        bool canAct = false;
        bool remapperEnabled = false;
        bool operator==(const Built&) const = default;
    };
    void renderSidebar(const MainWindowModel& model, const PanelInputs& inputs,
                       const MainSection& shown);
    void clickRow(const MainSection& section);
    void clickDevice(const std::string& id);
    [[nodiscard]] QWidget* buildPage(const Built& built, const PanelInputs& inputs);

    PanelSource source_;
    AppState& state_;
    PageBuilder build_;
    QScrollArea* sidebar_;
    Sidebar* sidebarContent_;
    QScrollArea* detail_;
    QWidget* page_ = nullptr;
    SectionNotes* notes_ = nullptr;
    std::optional<MainSection> pageSection_;
    std::optional<Built> built_;
};

}  // namespace cobaltine

#pragma once
// MainView: the main window's content: a sidebar of fixed width listing the device group (the
// selected device's sections, then the software page when available) and the application group,
// and a detail column showing, above every page, the files the program cannot read or save (for
// as long as the store publishes them), then the shown section's page: a device section's page (its
// status, its card and the store's notice), the input editor in place of the inputs page when it
// can be shown, the summary, an application page, or the no-device page. Device pages are disabled
// while the store is busy (and faded) or while the shown device is not the selected one. The window
// also keeps the input editor's model matched to the selected device.
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/cards/CardEnvironment.h"
#include "app/panel/PanelSource.h"
#include "app/state/AppState.h"
#include "app/window/ApplicationPages.h"
#include "app/window/InputsUpkeep.h"
#include "app/window/MainWindowModel.h"
#include "app/window/Sidebar.h"

class QScrollArea;
class QVBoxLayout;

namespace cobaltine {

class DevicePage;
class SectionStatus;
class Notice;

// What the pages are made with besides the panel's source.
struct MainPages {
    CardEnvironment environment;
    // The lighting effect shown per zone id, for a device id.
    std::function<std::map<int, LightEffect>(const std::string& id)> effects;
    ApplicationPages application;
    // The input editor's model and view; none while no editor exists.
    MakeInputsModel makeInputs;
    std::function<QWidget*(const std::shared_ptr<InputsModel>& model, const InputLayout& layout)>
        inputsEditor;
};

class MainView : public QWidget {
  public:
    // Wide enough for the names of common devices beside their battery, in every language, once
    // they have shrunk as far as they may.
    static constexpr int sidebarWidth = 262;
    static constexpr int spacing = 8;
    static constexpr int padding = 12;
    static constexpr int editorHeaderPadding = 20;

    MainView(PanelSource source, AppState& state, MainPages pages, QWidget* parent = nullptr);

    // Reads everything again and shows it; the application calls it from a render pass.
    void render();

    [[nodiscard]] QScrollArea* sidebar() const { return sidebar_; }
    [[nodiscard]] QWidget* detail() const { return detail_; }
    // The sidebar's content: the device list and the two groups of section rows.
    [[nodiscard]] Sidebar* sidebarContent() const { return sidebarContent_; }
    // What the detail column shows: the page's content (inside the page frame unless it is the
    // input editor) and its section (none: the no-device page).
    [[nodiscard]] QWidget* page() const { return content_; }
    [[nodiscard]] const std::optional<MainSection>& pageSection() const { return pageSection_; }
    // The device page shown, else null.
    [[nodiscard]] DevicePage* devicePage() const { return devicePage_; }
    // The input editor shown, else null.
    [[nodiscard]] QWidget* inputsEditor() const { return editor_; }
    // The header above the input editor (hidden while the editor is shown alone) and its status.
    [[nodiscard]] QWidget* editorHeader() const { return editorHeader_; }
    [[nodiscard]] SectionStatus* editorStatus() const { return editorStatus_; }
    [[nodiscard]] Notice* editorNotice() const { return editorNotice_; }
    [[nodiscard]] Notice* editorRestore() const { return editorRestore_; }
    // The notice of the files that cannot be used, above the page; hidden while there are none.
    [[nodiscard]] Notice* fileNotice() const { return fileNotice_; }

  private:
    // What decides whether the detail column's page is made anew.
    struct PageKey {
        enum class Kind { noDevice, device, editor, summary, application };
        Kind kind = Kind::noDevice;
        std::optional<MainSection> section;
        std::string deviceID;
        const InputsModel* model = nullptr;
        std::optional<DeviceStore::Device> summary;  // the summary card is redrawn whole
        std::string noDeviceKey;
        bool operator==(const PageKey&) const = default;
    };
    void renderSidebar(const MainWindowModel& model, const PanelInputs& inputs,
                       const MainSection& shown);
    void clickRow(const MainSection& section);
    void clickDevice(const std::string& id);
    void showPage(QWidget* page, bool isFramed);
    void renderDetail(const MainWindowModel& model, const PanelInputs& inputs);
    void updateEditorHeader(const DeviceStore::Device& device, const PanelInputs& inputs);

    PanelSource source_;
    AppState& state_;
    MainPages pages_;
    QScrollArea* sidebar_;
    Sidebar* sidebarContent_;
    QWidget* detail_;
    QVBoxLayout* detailStack_;
    QWidget* shownPage_ = nullptr;  // the detail column's child: the frame, or the editor's page
    QWidget* content_ = nullptr;
    DevicePage* devicePage_ = nullptr;
    QWidget* editor_ = nullptr;
    QWidget* editorHeader_ = nullptr;
    SectionStatus* editorStatus_ = nullptr;
    Notice* editorNotice_ = nullptr;
    // The restore offer in the input editor's own header, beside the device's name; none when
    // the editor has no header of its own (the offer is then in the band above it).
    Notice* editorRestore_ = nullptr;
    Notice* fileNotice_;
    // The files the file notice shows, so that it is only made again when they change.
    std::vector<FileNotice> shownFiles_;
    std::optional<MainSection> pageSection_;
    std::optional<PageKey> pageKey_;
    // The identity the input model was last kept for; none before the first render.
    std::optional<std::optional<std::uint64_t>> inputsIdentity_;
};

}  // namespace cobaltine

/*
 * Builds the main window's two columns and refreshes them in repeated render passes. A pass takes
 * one snapshot from the panel source, matches the input model to it, then draws the sidebar, the
 * file notice and the detail page. The detail page is rebuilt only when its key differs from the
 * last one; otherwise the existing widgets get new values, so they survive ordinary updates.
 * Clicks in the sidebar change the stored section or the selected device and then start another
 * pass. The upkeep of the input model must come before the detail page, which compares and uses
 * that model.
 */
#include "app/window/MainView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/editor/InputMapView.h"
#include "app/kit/BusyFade.h"
#include "app/kit/Card.h"
#include "app/kit/ThemeRole.h"
#include "app/localization/Tr.h"
#include "app/panel/DeviceNoteText.h"
#include "app/panel/Notice.h"
#include "app/window/DevicePage.h"
#include "app/window/DevicePageModel.h"
#include "app/window/SectionStatus.h"
#include "app/window/SummaryCard.h"

namespace cobaltine {

namespace {

QScrollArea* scrollArea(QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return area;
}

// What the page frame scrolls. A page whose rows wrap or stack as they narrow is as tall as its
// height at the frame's width, which the scroll area asks for; its minimum height, every row at
// its narrowest, is far more than that, and taken as the least height it showed a scroll bar
// over blank space on a page that fits.
class PageFrameStack final : public QWidget {
  public:
    // Only the height is dropped: the minimum width still counts, and a layout without
    // height-for-width keeps its normal minimum.
    [[nodiscard]] QSize minimumSizeHint() const override {
        QSize size = QWidget::minimumSizeHint();
        if (layout() != nullptr && layout()->hasHeightForWidth()) size.setHeight(0);
        return size;
    }
};

// The page frame: a vertical scroll area around a stack, leading-aligned, with the window's
// spacing and padding. Its scroll bar shows only while the page is taller than the window.
QScrollArea* framed(QWidget* content) {
    // The frame has no parent yet; showPage() gives it one by adding it to the detail column's
    // layout.
    auto* frame = new QScrollArea;
    frame->setWidgetResizable(true);
    frame->setFrameShape(QFrame::NoFrame);
    frame->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frame->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* inner = new PageFrameStack;
    auto* stack = new QVBoxLayout(inner);
    stack->setContentsMargins(MainView::padding, MainView::padding, MainView::padding,
                              MainView::padding);
    stack->setSpacing(MainView::spacing);
    stack->addWidget(content);
    // The stretch takes the height left over, so a short page stays at the top instead of being
    // spread out.
    stack->addStretch(1);
    frame->setWidget(inner);
    return frame;
}

// The no-device page's card: one text, no title.
QWidget* noDeviceCard(std::string_view key) {
    auto* card = new Card;
    auto* text = new QLabel(cobaltine::tr(key));
    // Plain text keeps a translation containing markup characters from being read as rich text.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    card->addContent(text);
    return card;
}

}  // namespace

// The members are initialized in the order they are declared, so `source_` and `pages_` are
// already filled when `fileNotice_` is made. It must read those members, because the parameters of
// the same purpose have been moved from. The closing render() gives the view its first page before
// anyone can ask for it.
MainView::MainView(PanelSource source, AppState& state, MainPages pages, QWidget* parent)
    : QWidget(parent),
      source_(std::move(source)),
      state_(state),
      pages_(std::move(pages)),
      sidebar_(scrollArea(this)),
      sidebarContent_(new Sidebar([this](const std::string& id) { clickDevice(id); },
                                  [this](const MainSection& section) { clickRow(section); })),
      detail_(new QWidget(this)),
      detailStack_(new QVBoxLayout(detail_)),
      fileNotice_(
          new Notice(13, pages_.environment.perform, selectionIn(source_.notes), source_.confirm)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    sidebar_->setFixedWidth(sidebarWidth);
    sidebar_->setWidget(sidebarContent_);
    layout->addWidget(sidebar_);

    // Without the automatic fill, a child widget would not paint the Window colour that
    // followTheme() sets on it.
    detail_->setAutoFillBackground(true);
    followTheme(detail_, QPalette::Window, &Theme::background);
    detailStack_->setContentsMargins(0, 0, 0, 0);
    detailStack_->setSpacing(0);
    // Above every page, with the page's own padding; the page comes below it.
    fileNotice_->setContentsMargins(padding, padding, padding, 0);
    detailStack_->addWidget(fileNotice_);
    layout->addWidget(detail_, 1);
    render();
}

void MainView::render() {
    // `selected` points into this local snapshot, so it is valid only during this pass and must
    // not be stored.
    const PanelInputs inputs = source_.inputs();
    const DeviceStore::Device* selected = inputs.selected ? &*inputs.selected : nullptr;

    // The input model follows the selected device: kept when the view is first shown and on
    // every change of the identity.
    if (!inputsIdentity_ || *inputsIdentity_ != inputs.inputsIdentity) {
        // The outer optional tells "never run" from "no identity": the first pass always gets
        // here, even with an empty identity. Going from 5 to none also counts as a change, which
        // lets the upkeep stop identification on the held model. The new value is stored before
        // the call, so a nested pass with the same identity would not repeat it.
        inputsIdentity_ = inputs.inputsIdentity;
        keepInputsModel(state_, inputs.inputsIdentity, selected, pages_.makeInputs);
    }

    const MainWindowModel model(selected, inputs.isRemapperEnabled);
    renderSidebar(model, inputs, model.shown(state_.section()));

    // Both lists start out empty, so a first pass without files makes no call to the notice.
    if (inputs.files != shownFiles_) {
        shownFiles_ = inputs.files;
        fileNotice_->setContext({.files = shownFiles_});
    }
    renderDetail(model, inputs);
}

// Works in two stages: it describes the wanted page as a PageKey and rebuilds the page if that key
// is new, then passes the current values to whichever page stands. A value belongs in the key only
// if a change of it must replace the widgets.
void MainView::renderDetail(const MainWindowModel& model, const PanelInputs& inputs) {
    const DeviceStore::Device* selected = inputs.selected ? &*inputs.selected : nullptr;
    const MainSection shown = model.shown(state_.section());
    const MainWindowModel::DetailDevice detail =
        MainWindowModel::detailDevice(selected, inputs.idle);
    const auto deviceSection = shown.deviceSection();
    const bool isDevicePage = deviceSection.has_value() || shown == MainSection::summary;

    // Fields that do not matter to the chosen kind keep their defaults, so a change in them cannot
    // cause a rebuild.
    PageKey key;
    key.section = shown;
    bool hasEditorHeader = false;
    if (!isDevicePage) {
        key.kind = PageKey::Kind::application;
    } else if (!detail.device) {
        key.kind = PageKey::Kind::noDevice;
        // Without a device, each device section gives the same page, so the section is taken out
        // of the key. pageSection() then reports none as well.
        key.section.reset();
        key.noDeviceKey = MainWindowModel::noDeviceKey(selected != nullptr, inputs.idle);
    } else if (!deviceSection) {
        key.kind = PageKey::Kind::summary;
        // The whole device is copied into the key, so a change in any compared value of it makes a
        // new card.
        key.summary = detail.device;
    } else {
        key.kind = PageKey::Kind::device;
        // Only the id is kept here: new settings of the same device reach the page through
        // update(), without replacing its controls.
        key.deviceID = detail.device->id;
        if (*deviceSection == DeviceSection::inputs && pages_.inputsEditor) {
            const DeviceState& state = detail.device->state;
            const InputsPageForm form = inputsPageForm({
                .state = &state,
                .model = state_.inputs().get(),
                .identity = inputs.inputsIdentity,
                .hasNotes = !cobaltine::shown(state.notes, DeviceSection::inputs).empty(),
                .isUnreadable = isUnreadable(DeviceSection::inputs, state),
                .hasNotice = inputs.notice.has_value(),
                .canRestore = inputs.canRestore,
                .keepsOriginals = detail.device->keepsOriginals,
            });
            // With `cards` the key stays that of an ordinary device page.
            if (form != InputsPageForm::cards) {
                key.kind = PageKey::Kind::editor;
                // A replaced model changes the key and so brings a new editor. The pointer is only
                // compared, never followed, and owns nothing.
                key.model = state_.inputs().get();
                // This flag stays out of the key on purpose: the header can appear or vanish while
                // the editor keeps its widgets and their state.
                hasEditorHeader = form == InputsPageForm::editorWithHeader;
            }
        }
    }

    // The key is empty before the first pass and so differs from any page. The pointers are
    // cleared first because they refer to widgets inside the outgoing page, and those of them the
    // new page does not set must read as null.
    if (pageKey_ != key) {
        devicePage_ = nullptr;
        editor_ = nullptr;
        editorHeader_ = nullptr;
        editorStatus_ = nullptr;
        editorNotice_ = nullptr;
        editorRestore_ = nullptr;
        switch (key.kind) {
            case PageKey::Kind::noDevice:
                showPage(noDeviceCard(key.noDeviceKey), true);
                break;
            case PageKey::Kind::application:
                showPage(pages_.application.page(shown), true);
                break;
            case PageKey::Kind::summary:
                showPage(new SummaryCard(*detail.device, pages_.environment), true);
                break;
            case PageKey::Kind::device:
                // The page is made without device values; the update below fills it in the same
                // pass.
                devicePage_ = new DevicePage(*deviceSection, {.environment = pages_.environment,
                                                              .notes = source_.notes,
                                                              .confirm = source_.confirm});
                showPage(devicePage_, true);
                break;
            case PageKey::Kind::editor: {
                auto* page = new QWidget;
                auto* stack = new QVBoxLayout(page);
                stack->setContentsMargins(0, 0, 0, 0);
                stack->setSpacing(0);
                // The header comes and goes with what it says; the editor below it stays.
                editorHeader_ = new QWidget;
                auto* headerStack = new QVBoxLayout(editorHeader_);
                headerStack->setContentsMargins(editorHeaderPadding, editorHeaderPadding,
                                                editorHeaderPadding, 0);
                headerStack->setSpacing(spacing);
                editorStatus_ =
                    new SectionStatus(source_.notes, pages_.environment.perform, source_.confirm);
                editorNotice_ = new Notice(13, pages_.environment.perform,
                                           selectionIn(source_.notes), source_.confirm);
                headerStack->addWidget(editorStatus_);
                headerStack->addWidget(editorNotice_);
                stack->addWidget(editorHeader_);
                // Dereferencing the layout relies on inputsPageForm() answering `cards` for a
                // device that has none.
                editor_ = pages_.inputsEditor(state_.inputs(), *detail.device->state.inputs);
                // For any other kind of editor the cast gives null, `editorRestore_` stays null,
                // and the restore offer goes to the band above.
                if (auto* map = dynamic_cast<InputMapView*>(editor_)) {
                    editorRestore_ = new Notice(13, pages_.environment.perform,
                                                selectionIn(source_.notes), source_.confirm);
                    map->setHeaderAccessory(editorRestore_);
                }
                stack->addWidget(editor_, 1);
                // The editor gets the whole column with no scrolling frame, and so without the
                // frame's padding.
                showPage(page, false);
                break;
            }
        }
        // The section has to be copied before the key is moved away.
        pageSection_ = key.section;
        pageKey_ = std::move(key);
    }

    // This runs on every pass, including the one that has just built the page.
    if (detail.device && (devicePage_ || editorStatus_)) {
        const NoticeContext notice{.notice = inputs.notice,
                                   .canRestore = inputs.canRestore,
                                   .isBusy = inputs.isBusy,
                                   .isRestoring = inputs.isRestoring};
        if (devicePage_) {
            // A source without `locks` or `effects` gives empty values. `canAct` needs both
            // conditions: a selected device while the store is busy gives false, and so does an
            // idle store with a device that is not selected.
            devicePage_->update(
                {.device = *detail.device,
                 .locks = source_.locks ? source_.locks(*detail.device) : SettingLocks{},
                 .canAct = detail.isEditable && !inputs.isBusy,
                 .notice = notice,
                 .effects = pages_.effects ? pages_.effects(detail.device->id)
                                           : std::map<int, LightEffect>{}});
        }
        if (editorStatus_) {
            const DeviceState& state = detail.device->state;
            editorStatus_->update(cobaltine::shown(state.notes, DeviceSection::inputs),
                                  isUnreadable(DeviceSection::inputs, state));
            // The offer must not move the rows a click is aimed at when it appears: its place
            // is held while the device keeps originals, in the editor's header beside the
            // device's name, or above an editor without one.
            NoticeContext editorNotice = notice;
            // Splits one context between two notices so that nothing shows twice. With a message
            // and a possible restore, `editorRestore_` gets the offer without the message, and
            // `editorNotice_` gets the message without the offer.
            if (editorRestore_) {
                NoticeContext restore = notice;
                restore.notice.reset();
                restore.holdsRestorePlace = detail.device->keepsOriginals;
                editorRestore_->setContext(restore);
                editorNotice.canRestore = false;
                editorNotice.isRestoring = false;
            } else {
                editorNotice.holdsRestorePlace = detail.device->keepsOriginals;
            }
            // Both children need their new contents before the band's visibility is decided, since
            // that reads their isHidden(). It reports a child's own state and not the band's, so a
            // hidden band can come back.
            editorNotice_->setContext(editorNotice);
            // The band above the editor shows only with something in it.
            editorHeader_->setVisible(hasEditorHeader &&
                                      (!editorStatus_->isHidden() || !editorNotice_->isHidden()));
        }
    }
    // Device pages act on the selected device only, and not while it is busy.
    if (pageKey_->kind == PageKey::Kind::device || pageKey_->kind == PageKey::Kind::editor) {
        // The whole shown widget is switched, header band included. Summary and application pages
        // are left alone, and a page made anew starts out enabled.
        shownPage_->setEnabled(detail.isEditable && !inputs.isBusy);
        BusyFade::apply(*shownPage_, inputs.isBusy);
    }
}

// `content_` is the bare page, while `shownPage_` is what sits in the column: the frame around it,
// or the page itself. The layout makes the new widget a child of the detail column, which then
// owns it.
void MainView::showPage(QWidget* page, bool isFramed) {
    content_ = page;
    QWidget* shown = isFramed ? framed(page) : page;
    if (shownPage_ != nullptr) {
        // Later: the page may hold the control whose action led here.
        shownPage_->hide();
        shownPage_->deleteLater();
    }
    shownPage_ = shown;
    detailStack_->addWidget(shown);
}

void MainView::renderSidebar(const MainWindowModel& model, const PanelInputs& inputs,
                             const MainSection& shown) {
    // A source without `devices` gives an empty list. The highlighted section is the one really
    // shown, which can differ from the stored choice.
    sidebarContent_->render(Sidebar::contents(
        model, source_.devices ? source_.devices() : std::vector<DeviceEntry>{},
        inputs.selected ? std::optional(inputs.selected->id) : std::nullopt, shown));
}

// The choice is stored as clicked; render() works out what can be shown for it.
void MainView::clickRow(const MainSection& section) {
    state_.setSection(section);
    render();
}

// The click is judged by the section chosen before the selection changes. The selection is then
// performed, and the section cleared, before render() reads both again. From `about`, a click
// therefore leads to the device's pages; from a pointer page the choice stays.
void MainView::clickDevice(const std::string& id) {
    const MainWindowModel::DeviceClick click = MainWindowModel::clickDevice(id, state_.section());
    if (source_.perform) source_.perform(click.select);
    if (click.clearsSection) state_.setSection(std::nullopt);
    render();
}

}  // namespace cobaltine

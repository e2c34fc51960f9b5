#include "app/window/MainView.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/kit/CurrentTheme.h"
#include "app/localization/Tr.h"
#include "app/panel/CardArrangement.h"
#include "app/panel/SectionNotes.h"
#include "app/window/HostsCard.h"

namespace cobaltine {

namespace {

QScrollArea* scrollArea(QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return area;
}

QLabel* centredText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

}  // namespace

MainView::MainView(PanelSource source, AppState& state, PageBuilder build, QWidget* parent)
    : QWidget(parent),
      source_(std::move(source)),
      state_(state),
      build_(std::move(build)),
      sidebar_(scrollArea(this)),
      sidebarContent_(new Sidebar([this](const std::string& id) { clickDevice(id); },
                                  [this](const MainSection& section) { clickRow(section); })),
      detail_(scrollArea(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    sidebar_->setFixedWidth(sidebarWidth);
    sidebar_->setWidget(sidebarContent_);
    layout->addWidget(sidebar_);

    layout->addWidget(detail_, 1);
    render();
}

std::vector<PanelCard> MainView::sectionCards(DeviceSection section) {
    switch (section) {
        case DeviceSection::pointer:
            return {PanelCard::pointer, PanelCard::wheel, PanelCard::sensor};
        case DeviceSection::keys:
            return {PanelCard::keyboard, PanelCard::analog};
        case DeviceSection::lighting:
            return {PanelCard::lighting};
        case DeviceSection::audio:
            return {PanelCard::audio};
        case DeviceSection::power:
            return {PanelCard::power, PanelCard::receiver};
        case DeviceSection::inputs:
        case DeviceSection::response:
        case DeviceSection::hosts:
        case DeviceSection::indicators:
            return {};
    }
    return {};
}

MainView::PageBuilder MainView::pages(PanelView::CardBuilder cards, CardEnvironment environment) {
    return [cards = std::move(cards), environment = std::move(environment)](
               DeviceSection section, const DeviceStore::Device& device, const SettingLocks& locks,
               bool canAct) {
        std::vector<QWidget*> widgets;
        if (section == DeviceSection::hosts) {
            if (device.state.hosts)
                widgets.push_back(new HostsCard(*device.state.hosts, canAct, environment));
            return widgets;
        }
        for (PanelCard card : sectionCards(section)) {
            if (!isAvailable(card, device)) continue;
            if (QWidget* widget = cards(card, device, locks)) widgets.push_back(widget);
        }
        return widgets;
    };
}

void MainView::render() {
    const PanelInputs inputs = source_.inputs();
    const DeviceStore::Device* selected = inputs.selected ? &*inputs.selected : nullptr;
    const MainWindowModel::DetailDevice detail =
        MainWindowModel::detailDevice(selected, inputs.idle);
    // The sidebar lists the sections of the device the pages show, selected or not.
    const MainWindowModel model(detail.device ? &*detail.device : nullptr,
                                inputs.isRemapperEnabled);

    Built built;
    built.rows = model.deviceGroup();
    for (const MainSection& section : MainWindowModel::applicationGroup())
        built.rows.push_back(section);
    built.remapperEnabled = inputs.isRemapperEnabled;
    const MainSection shown = model.shown(state_.section());
    const bool isDevicePage =
        shown.kind() == MainSection::Kind::device || shown.kind() == MainSection::Kind::summary;
    built.section = shown;
    if (isDevicePage) {
        if (!detail.device)
            built.section.reset();
        else
            built.device = detail.device;
    }
    built.canAct = detail.isEditable && !inputs.isBusy;

    renderSidebar(model, inputs, shown);

    if (!built_ || *built_ != built) {
        page_ = buildPage(built, inputs);
        pageSection_ = built.section;
        detail_->setWidget(page_);  // deletes the page shown before
        built_ = std::move(built);
    } else if (notes_ && built_->device) {
        notes_->setNotes(built_->device->state.notes);
    }
}

void MainView::renderSidebar(const MainWindowModel& model, const PanelInputs& inputs,
                             const MainSection& shown) {
    sidebarContent_->render(Sidebar::contents(
        model, source_.devices ? source_.devices() : std::vector<DeviceEntry>{},
        inputs.selected ? std::optional(inputs.selected->id) : std::nullopt, shown));
}

void MainView::clickRow(const MainSection& section) {
    state_.setSection(section);
    render();
}

void MainView::clickDevice(const std::string& id) {
    const MainWindowModel::DeviceClick click = MainWindowModel::clickDevice(id, state_.section());
    if (source_.perform) source_.perform(click.select);
    if (click.clearsSection) state_.setSection(std::nullopt);
    render();
}

QWidget* MainView::buildPage(const Built& built, const PanelInputs& inputs) {
    notes_ = nullptr;
    auto* page = new QWidget;
    auto* stack = new QVBoxLayout(page);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(spacing);

    if (!built.section) {
        stack->addWidget(centredText(
            cobaltine::tr(MainWindowModel::noDeviceKey(inputs.selected.has_value(), inputs.idle)),
            page));
        return page;
    }
    if (!built.device) {
        // The application's own pages join later; the page stays empty meanwhile.
        stack->addStretch(1);
        return page;
    }

    const DeviceStore::Device& device = *built.device;
    notes_ = new SectionNotes(SectionNotes::Form::full, source_.notes, source_.perform,
                              source_.confirm, page);
    notes_->setNotes(device.state.notes);
    stack->addWidget(notes_);
    if (const auto section = built.section->deviceSection(); section && build_) {
        for (QWidget* card : build_(*section, device, source_.locks(device), built.canAct))
            stack->addWidget(card);
    }
    stack->addStretch(1);

    if (!built.canAct) {
        // The store's setters act on the selected device only, and not while it is busy.
        page->setEnabled(false);
        auto* fade = new QGraphicsOpacityEffect(page);
        fade->setOpacity(disabledOpacity);
        page->setGraphicsEffect(fade);
    }
    return page;
}

}  // namespace cobaltine

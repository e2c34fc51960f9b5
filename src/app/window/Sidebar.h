#pragma once
// Sidebar: the content of the main window's sidebar, one stack (spacing 2, padding 10) on the
// `sidebar` colour: the device list when there are devices (the "nav.devices" header, one row
// per device, a blank gap), the device group and the application group, each a title and its
// section rows. The application group's title and rows have 12 points of extra room above each.
// A render rebuilds the rows only when what they show changes (texts, symbols, order); a new
// selection, current section or battery reading only moves the marks and texts, and a render
// that changes nothing touches no widget.
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/kit/DeviceSelector.h"
#include "app/state/MainSection.h"
#include "app/window/MainWindowModel.h"

class QVBoxLayout;

namespace cobaltine {

class SidebarDeviceRow;
class SidebarSectionRow;

class Sidebar : public QWidget {
  public:
    struct Device {
        std::string id;
        QString name;
        std::optional<int> batteryPercent;
        bool isSelected = false;
        friend bool operator==(const Device&, const Device&) = default;
    };
    struct Row {
        MainSection section;
        std::string nameKey;
        std::string symbol;
        friend bool operator==(const Row&, const Row&) = default;
    };
    struct Group {
        std::string titleKey;
        std::vector<Row> rows;
        friend bool operator==(const Group&, const Group&) = default;
    };
    struct Contents {
        std::vector<Device> devices;  // in the store's order
        Group deviceGroup;
        Group applicationGroup;
        MainSection current = MainSection::device(DeviceSection::inputs);
        friend bool operator==(const Contents&, const Contents&) = default;
    };

    using OnDevice = std::function<void(const std::string& id)>;
    using OnSection = std::function<void(const MainSection& section)>;

    static constexpr int spacing = MainWindowModel::sidebarSpacing;
    static constexpr int padding = 10;
    static constexpr int titlePadding = 8;
    static constexpr int deviceListGap = 12;

    Sidebar(OnDevice onDevice, OnSection onSection, QWidget* parent = nullptr);

    // The contents of the window: the published `devices` (the one of id `selected` marked), the
    // model's two groups, and the `current` section marked.
    [[nodiscard]] static Contents contents(const MainWindowModel& model,
                                           const std::vector<DeviceEntry>& devices,
                                           const std::optional<std::string>& selected,
                                           const MainSection& current);

    // Shows `contents`, the texts in the current language.
    void render(const Contents& contents);

    [[nodiscard]] const std::vector<SidebarDeviceRow*>& deviceRows() const { return devices_; }
    // The section rows of both groups, in order, with the section each one shows.
    [[nodiscard]] const std::vector<std::pair<MainSection, SidebarSectionRow*>>& sectionRows()
        const {
        return sections_;
    }
    [[nodiscard]] SidebarSectionRow* sectionRow(const MainSection& section) const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // What the rows show apart from their marks: rebuilt when it changes.
    struct Line {
        MainSection section;
        QString label;
        std::string symbol;
        friend bool operator==(const Line&, const Line&) = default;
    };
    struct Shape {
        QString devicesTitle;
        std::vector<std::pair<std::string, QString>> devices;
        QString deviceTitle;
        std::vector<Line> deviceLines;
        QString applicationTitle;
        std::vector<Line> applicationLines;
        friend bool operator==(const Shape&, const Shape&) = default;
    };
    [[nodiscard]] static Shape shape(const Contents& contents);
    void rebuild(const Shape& shape);
    void addTitle(const QString& text);
    void addSectionRow(const Line& line);

    OnDevice onDevice_;
    OnSection onSection_;
    QVBoxLayout* stack_;
    std::optional<Shape> shape_;
    std::vector<SidebarDeviceRow*> devices_;
    std::vector<std::pair<MainSection, SidebarSectionRow*>> sections_;
};

}  // namespace cobaltine

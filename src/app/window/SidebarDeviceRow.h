#pragma once
// SidebarDeviceRow: a published device's row in the main window's sidebar: a 6 point mark,
// filled with `accent` for the selected device and clear otherwise; the device's name (13
// points, semibold when selected, one line that shrinks down to 0.7 of its size when narrow and
// only then is shortened, with its whole text as tooltip), always plain text; and, when
// the device has a battery reading, its percent text at the trailing edge in `secondary` with
// digits of equal width. The selected device's row lies on a rounded rectangle of `cardFill`.
#include <string>

#include "app/window/SidebarRow.h"

namespace cobaltine {

class SidebarDeviceRow : public SidebarRow {
  public:
    SidebarDeviceRow(std::string id, const QString& name, QWidget* parent = nullptr);

    [[nodiscard]] const std::string& id() const { return id_; }
    [[nodiscard]] QString name() const { return text(); }

    // The battery's percent text, empty without a reading; the same text is left untouched.
    void setBattery(const QString& text);
    [[nodiscard]] const QString& battery() const { return battery_; }

    // The name as drawn at the row's width, and whether that is the whole name.
    [[nodiscard]] QString shownName() const;
    [[nodiscard]] bool isWhole() const;

    static constexpr qreal markSize = 6;
    static constexpr qreal spacing = 6;
    // The least room between the name and the percent, besides the spacing on either side.
    static constexpr qreal minimumSpace = 4;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    [[nodiscard]] QSizeF contentSize() const override;

  private:
    // The percent text is regular whether the row is selected or not.
    [[nodiscard]] static QFont batteryFont();
    // The width of everything but the name.
    [[nodiscard]] qreal fixedWidth() const;
    // The room of the name at the row's width, and the font that fits it there.
    [[nodiscard]] int nameWidth() const;
    [[nodiscard]] QFont nameFont() const;
    // A shortened name has its whole text as tooltip.
    void updateTip();

    std::string id_;
    QString battery_;
};

}  // namespace cobaltine

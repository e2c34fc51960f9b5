#pragma once
// LanternlyLink: a plain button with the sister brand's lantern (20 by 20) and, when asked, the
// host of its web site, in `lanternly`, 4 points of padding on the trailing side. It opens the
// site; it darkens while the pointer is over it. For accessibility it is "Lanternly"; its tooltip
// is the host.
#include <QAbstractButton>

#include "app/kit/SystemSettings.h"

namespace cobaltine {

class LanternlyLink : public QAbstractButton {
  public:
    explicit LanternlyLink(bool showsName, SystemSettings::OpenUrl open = {},
                           QWidget* parent = nullptr);

    [[nodiscard]] bool isHovering() const { return hovering_; }
    [[nodiscard]] QColor colour() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int logoSize = 20;
    static constexpr int spacing = 6;
    static constexpr int trailingPadding = 4;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    bool showsName_;
    bool hovering_ = false;
};

}  // namespace cobaltine

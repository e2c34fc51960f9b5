#pragma once
// HostedPage: the stand-in of an application page the main window hosts (the software remapper's
// page, the general settings, permissions, protocols and about) until the subsystem that owns the
// page supplies it: a card titled with the page's name. It keeps the action the page will offer
// (the permissions page's request for Bluetooth access), so the window hands it over already.
#include <QWidget>
#include <functional>
#include <string>

namespace cobaltine {

class HostedPage : public QWidget {
  public:
    HostedPage(std::string titleKey, std::function<void()> action = {}, QWidget* parent = nullptr);

    [[nodiscard]] const std::string& titleKey() const { return titleKey_; }
    // Runs the page's action; nothing without one.
    void act() const;

  private:
    std::string titleKey_;
    std::function<void()> action_;
};

}  // namespace cobaltine

#pragma once
// Lockable: the wrapper around a setting's views that shows why the setting cannot be changed.
// Without a lock the views are placed as if unwrapped. With a lock they are disabled as a whole
// (stacked 8 apart) and followed, 4 below, by the reason ("lock." and the lock's name, 11 pt,
// `secondary`, wrapping, never shortened); a permission lock adds a small button,
// "lock.permission.grant", that asks for the missing permission.
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/TextLookup.h"
#include "peripherals/policies/Lock.h"

namespace cobaltine {

class KitLabel;

// The text key of a lock's reason.
[[nodiscard]] std::string lockReasonKey(const Lock& lock);

class Lockable : public QWidget {
  public:
    // Asks for a missing system permission; returns at once.
    using RequestPermission = std::function<void(SystemPermission)>;

    Lockable(std::vector<QWidget*> content, TextLookup text, RequestPermission request,
             QWidget* parent = nullptr);

    void setLock(const std::optional<Lock>& lock);

    [[nodiscard]] const std::optional<Lock>& lock() const { return lock_; }
    [[nodiscard]] QWidget* content() const { return content_; }
    [[nodiscard]] KitLabel* reason() const { return reason_; }
    [[nodiscard]] QPushButton* grant() const { return grant_; }

    static constexpr int spacing = 4;
    static constexpr int contentSpacing = 8;

  private:
    TextLookup text_;
    RequestPermission request_;
    std::optional<Lock> lock_;
    QWidget* content_;
    KitLabel* reason_;
    QPushButton* grant_;
};

}  // namespace cobaltine

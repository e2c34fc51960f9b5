#pragma once
// NotificationCenter: where the application's desktop notifications go. Asking for authorization
// answers once, later, on the main thread; a notification is delivered at once or not at all,
// and a failure to deliver is not reported.
#include <QString>
#include <functional>
#include <string>

namespace cobaltine {

class NotificationCenter {
  public:
    virtual ~NotificationCenter() = default;

    // Calls `answer` with whether notifications can be shown.
    virtual void requestAuthorization(std::function<void(bool isAuthorized)> answer) = 0;
    // Shows one notification; a later one with the same identifier replaces it.
    virtual void add(const std::string& identifier, const QString& title, const QString& body) = 0;
};

}  // namespace cobaltine

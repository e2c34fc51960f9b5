#pragma once
// SingleInstance: one running application per session. The first instance owns the bundle
// identifier's name on the session bus and offers one method, `Reopen`, at
// /org/cobaltine/Cobaltine; a second start calls it and ends. Without a session bus, an exclusive
// lock on a file keeps a second instance out: the file is in $XDG_RUNTIME_DIR, or, where that is
// unset, in the application's private data folder.
#include <QDBusConnection>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace cobaltine {

class SingleInstance {
  public:
    enum class Outcome {
        first,     // this is the one instance; Reopen calls reach `onReopen`
        reopened,  // another instance runs and was asked to reopen
        locked,    // another instance holds the lock (no bus to ask it)
        failed,    // neither the name nor the lock could be had
    };

    static constexpr const char* objectPath = "/org/cobaltine/Cobaltine";
    static constexpr const char* lockName = "org.cobaltine.Cobaltine.lock";

    // Claims the session; `lockFolder` is used only without a bus.
    SingleInstance(QDBusConnection session, std::filesystem::path lockFolder,
                   std::function<void()> onReopen);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    [[nodiscard]] Outcome outcome() const { return outcome_; }
    // What went wrong, for the user; empty for `first` and `reopened`.
    [[nodiscard]] const std::string& message() const { return message_; }

    // $XDG_RUNTIME_DIR when set and absolute, else the application's data folder.
    [[nodiscard]] static std::filesystem::path defaultLockFolder();

  private:
    class ReopenObject;
    void claimLock(const std::filesystem::path& folder);

    QDBusConnection session_;
    std::unique_ptr<ReopenObject> object_;
    int lock_ = -1;
    Outcome outcome_ = Outcome::failed;
    std::string message_;
};

}  // namespace cobaltine

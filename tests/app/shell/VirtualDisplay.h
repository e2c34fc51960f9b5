#pragma once
// A virtual X display for one test: an Xvfb of its own on the first free display number, ended
// with the test. Xvfb keeps its socket and lock file in the system's folders while it runs and
// removes them when it ends.
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace cobaltine::testing {

class VirtualDisplay {
  public:
    VirtualDisplay() {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty()) return;
        // -displayfd 1: Xvfb picks a free number and writes it on its output once it accepts.
        server_.start("Xvfb",
                      {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
        if (!server_.waitForStarted(5000)) return;
        QByteArray number;
        while (!number.contains('\n') && server_.waitForReadyRead(10000))
            number += server_.readAllStandardOutput();
        if (number.trimmed().isEmpty()) return;
        name_ = ":" + QString::fromUtf8(number.trimmed());
    }
    ~VirtualDisplay() {
        server_.terminate();
        server_.waitForFinished(5000);
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    [[nodiscard]] bool isRunning() const { return !name_.isEmpty(); }
    // What DISPLAY names it by, such as ":1".
    [[nodiscard]] const QString& name() const { return name_; }

  private:
    QProcess server_;
    QString name_;
};

}  // namespace cobaltine::testing

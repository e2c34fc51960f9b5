// The idle benchmark's yardstick: the least a Qt tray application of the same shape can cost. A
// tray icon, a 340-wide panel kept on top and an 880x540 main window, all empty, reported on by
// the same IdleReport as the application (COBALTINE_IDLE_REPORT, COBALTINE_IDLE_SECONDS).
#include <QApplication>
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWidget>
#include <cstdio>

#include "app/shell/IdleReport.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    QPixmap image(22, 22);
    image.fill(QColor(0x30, 0x60, 0xC0));
    QSystemTrayIcon tray{QIcon(image)};
    tray.setToolTip(QStringLiteral("Bare tray"));
    tray.show();

    QWidget panel(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    panel.setWindowTitle(QStringLiteral("Bare tray panel"));
    panel.setAttribute(Qt::WA_ShowWithoutActivating);
    panel.resize(340, 480);
    QWidget window(nullptr, Qt::Window);
    window.setWindowTitle(QStringLiteral("Bare tray"));
    window.setMinimumSize(880, 540);
    window.resize(880, 540);

    auto report = cobaltine::IdleReport::start([&] {
        panel.show();
        window.show();
        return &window;
    });
    if (!report) {
        // Without the benchmark's variable there is nothing to measure: show and stay.
        panel.show();
        window.show();
    }
    std::printf("bare tray: tray %s\n",
                QSystemTrayIcon::isSystemTrayAvailable() ? "available" : "unavailable");
    std::fflush(stdout);
    return QApplication::exec();
}

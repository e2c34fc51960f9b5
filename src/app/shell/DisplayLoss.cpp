#include "app/shell/DisplayLoss.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace cobaltine {
namespace {

// One program has one message handler, so one DisplayLoss at a time.
QtMessageHandler displayLossPrevious = nullptr;
const std::function<void()>* displayLossLast = nullptr;

void displayLossHandler(QtMsgType type, const QMessageLogContext& context,
                        const QString& message) {
    if (displayLossPrevious)
        displayLossPrevious(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    if (!DisplayLoss::isLoss(type, message) || !displayLossLast) return;
    (*displayLossLast)();
    std::fflush(nullptr);
    std::quick_exit(1);
}

}  // namespace

DisplayLoss::DisplayLoss(std::function<void()> last) : last_(std::move(last)) {
    displayLossLast = &last_;
    displayLossPrevious = qInstallMessageHandler(displayLossHandler);
}

DisplayLoss::~DisplayLoss() {
    qInstallMessageHandler(displayLossPrevious);
    displayLossLast = nullptr;
}

bool DisplayLoss::isLoss(QtMsgType type, const QString& message) {
    return type == QtWarningMsg && message.startsWith("The X11 connection broke");
}

}  // namespace cobaltine

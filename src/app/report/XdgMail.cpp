/*
 * Runs the mail program as a child process and turns its end into an outcome. The process's
 * handlers record the result in a shared `Run` and notify its signal; the coroutine waits on that
 * signal until the end or the deadline, then reads the flags.
 */
#include "app/report/XdgMail.h"

#include <QProcess>
#include <memory>

#include "runtime/Signal.h"

namespace cobaltine {
namespace xdg_mail {

// What the process reported so far, shared by its connections and the waiting task.
struct Run {
    explicit Run(Executor& executor) : ended(executor) {}
    Signal ended;
    bool isOver = false;
    bool isHandedOver = false;
};

}  // namespace xdg_mail

Task<MailRequest::Outcome> XdgMail::send(Executor& executor, MailRequest request,
                                         std::chrono::milliseconds waitFor) {
    // The handlers hold shares too, so a process ending after the task stopped waiting still has a
    // valid `Run` to write to.
    auto run = std::make_shared<xdg_mail::Run>(executor);
    // Owned by itself: deleted once it has ended, whether or not the task still waits for it.
    auto* process = new QProcess();
    QObject::connect(process, &QProcess::finished, process,
                     [run, process](int code, QProcess::ExitStatus status) {
                         run->isOver = true;
                         // A crash also arrives here, so the code counts only after a normal exit:
                         // 0 is handed over, 3 is unavailable.
                         run->isHandedOver = status == QProcess::NormalExit && code == 0;
                         run->ended.notify();
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [run, process](QProcess::ProcessError error) {
                         // A failed start brings no `finished`, so it must end the wait here;
                         // after a crash `finished` follows and does so.
                         if (error != QProcess::FailedToStart) return;
                         run->isOver = true;
                         run->ended.notify();
                         process->deleteLater();
                     });
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardInputFile(QProcess::nullDevice());
    process->start(
        QString::fromUtf8(program.data(), static_cast<qsizetype>(program.size())),
        {"--subject", QString::fromStdString(request.subject), "--attach",
         QString::fromStdString(request.file.string()), QString::fromStdString(request.address)});
    // Fixed once, so a wakeup that finds the process still running does not extend the wait.
    const auto until = executor.clock().now() + waitFor;
    while (!run->isOver) {
        const bool woken = co_await run->ended.wait({}, until);
        if (!woken) break;
    }
    if (!run->isOver) co_return MailRequest::Outcome::handedOver;  // still open in the program
    co_return run->isHandedOver ? MailRequest::Outcome::handedOver
                                : MailRequest::Outcome::unavailable;
}

SendMail XdgMail::sender(Executor& executor) {
    // Holds a reference: `executor` must outlive the sender.
    return [&executor](MailRequest request) { return send(executor, std::move(request)); };
}

}  // namespace cobaltine

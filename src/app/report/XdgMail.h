#pragma once
// XdgMail: hands a report to the desktop's mail program through `xdg-email --subject <subject>
// --attach <file> <address>`, started from an argument list (never through a shell) without
// blocking the GUI thread. An exit of 0 is handed over; so is a program still running after
// `patience`, since the mail program then holds the message open (it is left running). A
// program that cannot be started (not installed) or exits otherwise is unavailable.
#include <chrono>

#include "app/report/MailRequest.h"
#include "runtime/Executor.h"

namespace cobaltine {

class XdgMail {
  public:
    static constexpr std::string_view program = "xdg-email";
    static constexpr std::chrono::milliseconds patience{5000};

    // Runs on `executor`, the GUI thread's.
    [[nodiscard]] static Task<MailRequest::Outcome> send(
        Executor& executor, MailRequest request, std::chrono::milliseconds waitFor = patience);
    // The sender that runs on `executor`.
    [[nodiscard]] static SendMail sender(Executor& executor);
};

}  // namespace cobaltine

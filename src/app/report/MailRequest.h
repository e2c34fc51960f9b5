#pragma once
// MailRequest: a report to hand to the desktop's mail program, and what became of it.
#include <filesystem>
#include <functional>
#include <string>

#include "runtime/Task.h"

namespace cobaltine {

struct MailRequest {
    enum class Outcome {
        handedOver,   // the mail program took the file
        unavailable,  // no mail program, or it refused
    };

    std::string subject;
    std::filesystem::path file;  // attached
    std::string address;         // the one recipient
};

// Hands a request to a mail program; the application's is XdgMail::send.
using SendMail = std::function<Task<MailRequest::Outcome>(MailRequest)>;

}  // namespace cobaltine

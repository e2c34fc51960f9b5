// Faults of the emulated device's button and key block writes, set per id: a refusal, a write
// that is accepted but not kept, and a request that is never answered.
#include "emulators/razer/RazerEmulator.h"
#include "emulators/razer/RazerReplyStatus.h"

namespace cobaltine::razer {

namespace {

using reply::accepted;
using reply::refusal;
using reply::unanswered;
constexpr std::uint8_t buttonClass = 0x02;
constexpr std::uint8_t setButton = 0x0C;
constexpr std::uint8_t setKey = 0x0D;

}  // namespace

std::optional<Report> RazerEmulator::answerButtonWrite(const Report& request) const {
    if (request.commandClass != buttonClass ||
        (request.commandID != setButton && request.commandID != setKey))
        return std::nullopt;
    const std::uint8_t store = request.arguments[0];
    const auto fault = faults_.buttonWrites.find(request.arguments[1]);
    if (fault == faults_.buttonWrites.end()) return std::nullopt;
    if (fault->second.store && *fault->second.store != store) return std::nullopt;
    std::uint8_t status = accepted;
    switch (fault->second.kind) {
        case ButtonWrite::Kind::refused:
            status = refusal;
            break;
        case ButtonWrite::Kind::notStored:
            status = accepted;
            break;
        case ButtonWrite::Kind::timeout:
            status = unanswered;
            break;
    }
    return Report(status, request.transactionID, request.dataSize, request.commandClass,
                  request.commandID, request.arguments);
}

}  // namespace cobaltine::razer

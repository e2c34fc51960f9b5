// Feeds the HID++ decoders and the Logitech mouse's reads with reports cut from the input.
// The first byte gives the length of one report for the pure decoders (reply, event, notice)
// and the DPI list read from it; the rest is the device's side of a transport: each report is a
// control byte (length in the low five bits; bit 5 copies the last request's device index,
// feature index and function byte into bytes 1-3 so replies can match, or, with bit 6 too, into
// the places an error reply holds them; bit 7 lets 0.5 s pass first) followed by its bytes.
// Nothing may read out of bounds, abort or hang; every request must be a 20-byte long report,
// and what identify, battery and hostState return must keep their own rules.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "logitech_device/LogitechMouse.h"
#include "logitech_device/protocol/DPIList.h"
#include "logitech_device/protocol/HIDPP.h"
#include "logitech_device/protocol/Noticed.h"
#include "tests/fuzz/ScriptedReports.h"
#include "tests/fuzz/StepClock.h"

using namespace cobaltine;
using namespace cobaltine::logitech;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

class NoOriginals final : public OriginalStore {
  public:
    bool keep(ByteView, std::string_view) override { return false; }
    std::optional<Bytes> original(std::string_view) const override { return std::nullopt; }
    std::optional<Bytes> journal(std::string_view) const override { return std::nullopt; }
    bool setJournal(std::optional<ByteView>, std::string_view) override { return false; }
};

void decodeOne(ByteView report) {
    const HIDPP::Request request(report.size() > 1 ? report[1] : 1, 5, 3);
    if (const auto reply = HIDPP::reply(request, report)) {
        if (const auto* payload = std::get_if<HIDPP::Payload>(&*reply)) {
            check(payload->bytes.size() == 16);
            check(!HIDPP::failure(*reply));
        } else {
            check(HIDPP::failure(*reply).has_value());
        }
    }
    if (const auto event = HIDPP::event(report)) check(event->feature >= 1 && event->feature <= 63);
    HIDPP::Noticed noticed;
    for (const Feature feature : allCases<Feature>())
        noticed.learn(feature, static_cast<std::uint8_t>(rawValue(feature) & 0x3F));
    if (const auto notice = noticed.notice(report))
        check(HIDPP::Noticed::events().at(notice->feature).contains(notice->number));

    std::vector<int> list;
    for (std::size_t at = 0; at + 1 < report.size(); at += 2)
        list.push_back((report[at] << 8) | report[at + 1]);
    if (const auto range = DPIList::range(list)) check(range->minimum() > 0 && range->maximum() > range->minimum());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView input(data, size);
    if (input.empty()) return 0;
    const std::size_t first = std::min<std::size_t>(input[0], input.size() - 1);
    decodeOne(input.subspan(1, first));

    auto clock = std::make_shared<StepClock>();
    auto transport = std::make_shared<ScriptedReports>(input.subspan(1 + first), clock);
    LogitechMouse mouse(transport, std::make_shared<NoOriginals>(), clock);
    if (const auto identity = mouse.identify()) {
        check(identity->kind == PeripheralKind::mouse || identity->kind == PeripheralKind::keyboard);
        if (identity->name) check(!identity->name->empty());
        if (identity->serialNumber) check(identity->serialNumber->size() <= 12);
    }
    if (const auto battery = mouse.battery(); battery && *battery)
        check((*battery)->percent >= 0 && (*battery)->percent <= 100 && (*battery)->isCharging);
    if (const auto hosts = mouse.hostState(); hosts && *hosts) {
        check((*hosts)->slots && static_cast<int>((*hosts)->hosts.size()) <= *(*hosts)->slots);
        for (const Host& host : (*hosts)->hosts)
            check(host.slot && *host.slot >= 1 && *host.slot <= *(*hosts)->slots);
    }
    return 0;
}

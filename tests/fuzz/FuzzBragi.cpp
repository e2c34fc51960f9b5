// Feeds the Bragi answer decoders and the Bragi link with reports cut from the input. The first
// byte chooses the report length (bit 0: 512, else 64) and whether the link starts knowing a
// wired device (bit 1) or a receiver (bit 2); the second gives the length of one report for both
// decoders; the rest is the device's side of a transport (ScriptedBragi). Nothing may read out of
// bounds, abort or hang; every request must be one report of the length, and what the link
// returns must keep its bounds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "corsair_device/BragiLink.h"
#include "tests/fuzz/ScriptedBragi.h"
#include "tests/fuzz/StepClock.h"

using namespace cobaltine;
using namespace cobaltine::corsair;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

void decodeOne(ByteView report) {
    for (const std::uint8_t order :
         {std::uint8_t{0x01}, std::uint8_t{0x02}, std::uint8_t{0x09}, std::uint8_t{0x1B}}) {
        const Bragi::Request request{.target = Bragi::Target::peripheral,
                                     .order = order,
                                     .payload = {},
                                     .repeatable = false};
        for (const std::uint8_t address : {std::uint8_t{0}, std::uint8_t{1}}) {
            if (const auto classic = request.classicOutcome(report, address); classic && *classic)
                check((*classic)->size() + 3 == report.size());
            if (const auto sessions = request.sessionsOutcome(report, address, 5);
                sessions && *sessions)
                check((*sessions)->size() + 5 == report.size());
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView input(data, size);
    if (input.size() < 2) return 0;
    const std::size_t length = (input[0] & 1) ? 512 : 64;
    std::optional<bool> isDirect;
    if (input[0] & 2) isDirect = true;
    if (input[0] & 4) isDirect = false;
    const std::size_t first = std::min<std::size_t>(input[1], input.size() - 2);
    decodeOne(input.subspan(2, first));

    auto clock = std::make_shared<StepClock>();
    auto transport = std::make_shared<ScriptedBragi>(input.subspan(2 + first), length, clock);
    ReadingNotes readings;
    BragiLink link(
        transport, static_cast<int>(length), readings, isDirect, clock,
        [clock](Seconds span) { clock->advance(span); }, [] { return 0xFFFFFFFFU; });

    (void)link.number(Bragi::Property::dpi, Bragi::Target::peripheral, 2);
    (void)link.apply(
        {Bragi::Change::sleep(60000), Bragi::Change::brightness(*Bragi::Brightness::make(50))});
    (void)link.apply({Bragi::Change::stage(Bragi::Stage::first, {.dpi = 800}),
                      Bragi::Change::activeStage(Bragi::Stage::first)});
    (void)link.apply({Bragi::Change::pollingRate(Bragi::Rate::hz1000)});
    if (const auto contents = link.contents(0x000F))
        check(contents->size() <= BragiLink::largestFile);
    (void)link.files<int>([](BragiLink::Files& files) -> Result<int> {
        auto read = files.read(0x0010);
        if (!read) return fail(read.error());
        check(read->size() <= BragiLink::largestFile);
        const Bytes wanted(100, 0x5A);
        if (auto written = files.replace(0x6D60, wanted, true); !written)
            return fail(written.error());
        check(files.known(0x6D60) == wanted);
        auto free = files.unused(0x6D60, {0x6D61});
        if (!free) return fail(free.error());
        check(BragiLink::isOwn(*free) && *free != 0x6D61);
        if (auto empty = files.isFree(*free); !empty) return fail(empty.error());
        if (auto removed = files.remove(0x6D60); !removed) return fail(removed.error());
        return 1;
    });
    return 0;
}

// Feeds arbitrary bytes to the readers of what a Razer unit keeps on disk: the button file and the
// region names of a write journal.
//
// A button file the reader accepts must be written, read back as the same blocks in the same
// order, and written again as the same bytes. The same bytes as a journal (and as one region
// name) go through the channel's step lookup: a step found for a name must carry the name of its
// own region, which maps back to the same step, and neither judging nor writing a step's bytes
// from the file may abort. Recovering the journal must fail cleanly on a device that is gone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "MemoryOriginals.h"
#include "peripherals/contract/ControlTransport.h"
#include "peripherals/files/Journal.h"
#include "peripherals/files/PersistentStore.h"
#include "razer_device/ButtonFiles.h"
#include "razer_device/Channel.h"

using namespace cobaltine;
using namespace cobaltine::razer;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// A device that has been unplugged: every send and receive fails.
class Gone final : public ControlTransport {
  public:
    AnyStatus send(ByteView) override { return std::unexpected(SystemError{.domain = "fuzz"}); }
    AnyResult<Bytes> receive() override { return std::unexpected(SystemError{.domain = "fuzz"}); }
};

void checkButtonFile(ByteView data) {
    const auto entries = ButtonFiles::entries(data);
    if (!entries) return;
    const auto written = ButtonFiles::data(*entries);
    check(written.has_value());
    const auto reread = ButtonFiles::entries(*written);
    check(reread && reread->size() == entries->size());
    for (std::size_t i = 0; i < entries->size(); ++i)
        check((*reread)[i].id == (*entries)[i].id &&
              (*reread)[i].action.block() == (*entries)[i].action.block());
    check(ButtonFiles::data(*reread) == written);
}

void checkStep(Channel& channel, const std::string& region, const Bytes& previous,
               const Bytes& wanted) {
    const auto step = channel.step(region, wanted);
    if (!step) return;
    check(step->wanted == wanted);
    const auto again = channel.step(step->region, {});
    check(again && again->region == step->region);
    (void)step->isValid(previous);
    (void)step->isValid(wanted);
    // The device is gone, so the write fails; it must fail, not abort, whatever the bytes.
    check(!step->write(wanted).has_value());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView input(data, size);
    checkButtonFile(input);

    // A mouse and a keyboard with travel keys: their region names differ in the batches.
    auto transport = std::make_shared<Gone>();
    Channel mouse(transport, 0x00E7, "Razer Fuzzed", nullptr, [](Seconds) {});
    Channel keyboard(transport, 0x02CF, "Razer Fuzzed", nullptr, [](Seconds) {});
    const std::string name(input.begin(), input.end());
    for (Channel* channel : {&mouse, &keyboard})
        checkStep(*channel, name, {}, {});

    const auto entries = Journal::entries(input);
    if (!entries) return 0;
    for (const Journal::Entry& entry : *entries)
        for (Channel* channel : {&mouse, &keyboard})
            checkStep(*channel, entry.region, entry.previous, entry.wanted);

    auto store = std::make_shared<MemoryOriginals>();
    check(store->setJournal(input, "razer-1532-FUZZ-journal"));
    PersistentStore memory(UnitOriginals(store, "razer", UnitKey(0x1532, 0x02CF, "FUZZ")));
    check(!memory
               .recover([&keyboard](const Journal::Entry& entry) -> Result<std::optional<Step>> {
                   return keyboard.step(entry.region, entry.wanted);
               })
               .has_value() ||
          entries->empty());
    return 0;
}

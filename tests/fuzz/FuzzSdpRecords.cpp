// Feeds arbitrary bytes to the SDP response parser and the reading of service records, as a
// device's SDP server could send them: once as the attribute lists of one answer, once as a
// series of responses (each behind a two-byte length) joined by their continuations. Nothing may
// read past the end, overflow or abort; a device's records never give a report line that breaks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "device_hid/ClassicSource.h"
#include "device_hid/SdpQuery.h"

using namespace cobaltine;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

void read(const std::vector<SdpRecord>& records) {
    const ClassicPlatform::Paired device{.address = "00:11:22:33:44:55",
                                         .name = "Fuzzed",
                                         .classMajor = 4,
                                         .classMinor = 1,
                                         .isConnected = true};
    const ClassicDevice seen = ClassicSource::seen(device, records);
    check(seen.services.size() == records.size());
    for (const std::string& line : seen.report())
        check(line.find_first_of("\r\n") == std::string::npos);
    check(seen.anonymousReport().size() == seen.report().size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView bytes(data, size);
    if (const auto records = SdpRecord::decodeLists(bytes)) read(*records);

    SdpQuery query;
    ByteView rest = bytes;
    SdpQuery::Step step = SdpQuery::Step::more;
    while (step == SdpQuery::Step::more && rest.size() >= 2) {
        const std::size_t length = std::min<std::size_t>(rest[0] << 8 | rest[1], rest.size() - 2);
        step = query.take(rest.subspan(2, length));
        rest = rest.subspan(2 + length);
        check(!query.request().empty());
    }
    if (const auto records = query.records()) {
        check(step == SdpQuery::Step::done);
        read(*records);
    }
    return 0;
}

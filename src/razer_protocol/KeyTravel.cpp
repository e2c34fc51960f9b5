/*
 * Supplies the analog key list, encodes per-key travel settings and cuts key lists into batches.
 * Both encoders multiply tenths by the shared unit and append big-endian values.
 */
#include "razer_protocol/KeyTravel.h"

#include <algorithm>

#include "peripherals/Require.h"
#include "razer_protocol/WireBytes.h"

namespace cobaltine::razer::KeyTravel {

namespace {

void appendRun(std::vector<KeyID>& out, KeyID first, KeyID last) {
    for (int id = first; id <= last; ++id)
        out.push_back(static_cast<KeyID>(id));
}

}  // namespace

const std::vector<KeyID>& keys() {
    // Built once, on the first call; later calls return a reference to the same list.
    static const std::vector<KeyID> all = [] {
        // The parts add up to 1 + 15 + 13 + 41 + 6 + 13 = 89. Their sequence is the batch order,
        // so they must not be sorted.
        std::vector<KeyID> out{0x6E};
        appendRun(out, 0x70, 0x7E);
        appendRun(out, 0x01, 0x0D);
        appendRun(out, 0x0F, 0x37);
        appendRun(out, 0x39, 0x3E);
        for (KeyID id :
             {0x40, 0x7F, 0x81, 0x4B, 0x4C, 0x50, 0x51, 0x55, 0x56, 0x53, 0x4F, 0x54, 0x59})
            out.push_back(id);
        COBALTINE_REQUIRE(out.size() == 89, "the analog key list holds 89 keys");
        return out;
    }();
    return all;
}

Bytes actuation(int tenths) {
    Bytes out;
    // For 20 tenths this sends 31122 and then 32760. For 1 tenth both values are 1638. The largest
    // setting that fits 16 bits is 40 tenths, 65520.
    wire::appendBigEndian16(out, std::max(tenths - 1, 1) * unit);
    wire::appendBigEndian16(out, tenths * unit);
    return out;
}

Bytes rapidTrigger(const RapidTrigger& setting) {
    Bytes out{static_cast<std::uint8_t>(setting.isOn ? 0x01 : 0x00)};
    wire::appendBigEndian16(out, setting.tenths * unit);
    wire::appendBigEndian16(out, setting.tenths * unit);
    return out;
}

std::vector<std::vector<KeyID>> batches(const std::vector<KeyID>& keys, std::size_t size) {
    // A size of 0 would never advance the loop.
    COBALTINE_REQUIRE(size > 0, "a key batch size of 0");
    std::vector<std::vector<KeyID>> out;
    for (std::size_t start = 0; start < keys.size(); start += size) {
        // The minimum shortens the last batch: 89 keys at size 40 give 40, 40 and 9. An empty list
        // gives no batches.
        const std::size_t end = std::min(keys.size(), start + size);
        out.emplace_back(keys.begin() + static_cast<std::ptrdiff_t>(start),
                         keys.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return out;
}

}  // namespace cobaltine::razer::KeyTravel

/*
 * Splits keyboard keys into batches that fit one report and builds the commands that read and
 * write their travel settings. A batch's content is a run of records, each a key id followed by
 * its setting, in the order of keys. What read returns has the shape that isValid checks,
 * replacing edits and write sends, so a change to one key can go through those steps in turn.
 */
#include "razer_protocol/TravelBatch.h"

#include <algorithm>

#include <fmt/format.h>

#include "peripherals/Require.h"

namespace cobaltine::razer {

namespace {

constexpr std::uint8_t travelClass = 0x02;
constexpr std::size_t leadingBytes = 2;  // 0x00, profile

std::uint8_t readID(TravelBatch::Kind kind) {
    return kind == TravelBatch::Kind::actuation ? 0x99 : 0x9A;
}

std::uint8_t writeID(TravelBatch::Kind kind) {
    return kind == TravelBatch::Kind::actuation ? 0x19 : 0x1A;
}

// The data size of a batch command; a batch larger than a report is a programming error.
std::uint8_t dataSizeFor(std::size_t recordBytes) {
    // Counts the zero byte and the profile that precede the records.
    const std::size_t size = leadingBytes + recordBytes;
    COBALTINE_REQUIRE(size <= Report::argumentCapacity, "travel batch larger than a report");
    return static_cast<std::uint8_t>(size);
}

}  // namespace

std::size_t TravelBatch::keysPerBatch(Kind kind) {
    // Chosen to fit 80 argument bytes: 15 records of 5 bytes plus 2 leading bytes make 77, and 13
    // records of 6 plus 2 make exactly 80.
    return kind == Kind::actuation ? 15 : 13;
}

std::size_t TravelBatch::settingLength(Kind kind) {
    return kind == Kind::actuation ? 4 : 5;
}

std::vector<TravelBatch> TravelBatch::all(Kind kind, const std::vector<KeyTravel::KeyID>& extra) {
    std::vector<TravelBatch> out;
    // The two lists are batched separately, so built-in and extra keys never share a batch.
    for (const auto* keys : {&KeyTravel::keys(), &extra})
        for (auto& piece : KeyTravel::batches(*keys, keysPerBatch(kind)))
            out.push_back(TravelBatch{kind, std::move(piece)});
    return out;
}

std::string TravelBatch::region(int profile) const {
    COBALTINE_REQUIRE(!keys.empty(), "a travel batch without keys");
    // The first key, in hex, tells batches of one kind and profile apart: first key 0x1E in
    // profile 1 ends in ".1.1e". Regrouping the keys therefore changes the region names.
    return fmt::format("{}.{}.{:x}", toText(kind), profile, keys.front());
}

bool TravelBatch::isValid(ByteView records) const {
    const std::size_t length = recordLength(kind);
    if (records.size() != length * keys.size()) return false;
    // Each record must start with the key expected at that position; the setting bytes themselves
    // are not judged.
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (records[i * length] != keys[i]) return false;
    return true;
}

Bytes TravelBatch::replacing(const std::vector<KeyTravel::KeyID>& changed, ByteView setting,
                             ByteView records) const {
    COBALTINE_REQUIRE(setting.size() == settingLength(kind), "travel setting of the wrong length");
    COBALTINE_REQUIRE(isValid(records), "travel records that do not fit the batch");
    Bytes out(records.begin(), records.end());
    const std::size_t length = recordLength(kind);
    // Changed keys outside this batch are ignored. The + 1 steps over the key id: for the third
    // key of an actuation batch the setting goes to bytes 11 to 14.
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (std::ranges::find(changed, keys[i]) != changed.end())
            std::ranges::copy(setting, out.begin() + static_cast<std::ptrdiff_t>(i * length + 1));
    return out;
}

Command<Bytes> TravelBatch::read(std::uint8_t profile) const {
    Bytes arguments{0x00, profile};
    for (KeyTravel::KeyID key : keys) {
        arguments.push_back(key);
        // Zeros hold the place of each setting, giving the request the same size and layout as a
        // write.
        arguments.insert(arguments.end(), settingLength(kind), 0x00);
    }
    // Taken before arguments is moved into the command, and captured by value so the decoder
    // doesn't depend on this call's locals.
    const std::uint8_t dataSize = dataSizeFor(arguments.size() - leadingBytes);
    return {travelClass,
            readID(kind),
            dataSize,
            std::move(arguments),
            3,
            false,
            [dataSize](const Report::Arguments& reply) {
                // The data size is the request's, never the reply's declaration, and never
                // reaches past the argument area.
                const std::size_t end = std::min<std::size_t>(dataSize, reply.size());
                // Drops the two leading bytes, leaving bare records: a full actuation batch of 77
                // bytes yields 75.
                return std::optional(Bytes(reply.begin() + leadingBytes,
                                           reply.begin() + static_cast<std::ptrdiff_t>(end)));
            }};
}

WriteCommand TravelBatch::write(std::uint8_t profile, ByteView records) const {
    Bytes arguments{0x00, profile};
    arguments.insert(arguments.end(), records.begin(), records.end());
    return WriteCommand::write(travelClass, writeID(kind), dataSizeFor(records.size()), arguments,
                               false);
}

}  // namespace cobaltine::razer

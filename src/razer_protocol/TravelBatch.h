#pragma once
// TravelBatch: one report's worth of per-key travel settings of an analog keyboard. On the wire
// a batch is a run of records, one per key: the key id followed by its setting (4 bytes for an
// actuation, 5 for a rapid trigger). Each batch of a profile is kept as its own stored region.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "peripherals/Bytes.h"
#include "peripherals/EnumNames.h"
#include "razer_protocol/Command.h"
#include "razer_protocol/KeyTravel.h"

namespace cobaltine::razer {

struct TravelBatch {
    enum class Kind { actuation, rapidTrigger };

    // Keys per batch: 15 actuation records (77 argument bytes) or 13 rapid-trigger records
    // (all 80).
    [[nodiscard]] static std::size_t keysPerBatch(Kind kind);
    [[nodiscard]] static std::size_t settingLength(Kind kind);
    [[nodiscard]] static std::size_t recordLength(Kind kind) { return 1 + settingLength(kind); }

    // The batches of the 89 analog keys, then those of the extra keys, which never share a
    // batch with the common ones.
    [[nodiscard]] static std::vector<TravelBatch> all(
        Kind kind, const std::vector<KeyTravel::KeyID>& extra = {});

    // "<kind>.<profile>.<first key in lower-case hex>", e.g. "actuation.1.6e".
    [[nodiscard]] std::string region(int profile) const;

    // Exactly one record per key, each starting with its key id, in batch order.
    [[nodiscard]] bool isValid(ByteView records) const;

    // The records with the setting of every listed key replaced. A setting of the wrong length
    // or records that are not valid are programming errors.
    [[nodiscard]] Bytes replacing(const std::vector<KeyTravel::KeyID>& keys, ByteView setting,
                                  ByteView records) const;

    // Asks for the batch's records (each key id followed by zeros); the reply's records are its
    // bytes 2 up to the data size. A reply must repeat 0x00, the profile and the first key.
    [[nodiscard]] Command<Bytes> read(std::uint8_t profile) const;
    [[nodiscard]] WriteCommand write(std::uint8_t profile, ByteView records) const;

    Kind kind = Kind::actuation;
    std::vector<KeyTravel::KeyID> keys;

    friend bool operator==(const TravelBatch&, const TravelBatch&) = default;
};

}  // namespace cobaltine::razer

namespace cobaltine {

template <>
struct EnumNames<razer::TravelBatch::Kind> {
    static constexpr std::array cases{
        NamedCase{razer::TravelBatch::Kind::actuation, "actuation"},
        NamedCase{razer::TravelBatch::Kind::rapidTrigger, "rapidTrigger"},
    };
};

}  // namespace cobaltine

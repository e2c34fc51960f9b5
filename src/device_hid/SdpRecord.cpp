/*
 * Turns the joined attribute lists into records and answers questions about them. decodeLists()
 * checks the outer shape and the attribute ids but keeps the values as they were decoded, so each
 * lookup checks the types it needs. UUIDs may come in 2, 4 or 16 bytes, and shortUUID() brings
 * them to one 16-bit value for comparing.
 */
#include "device_hid/SdpRecord.h"

#include <algorithm>

namespace cobaltine {

namespace sdp_record {

// The 16-bit value of a UUID element of the Base UUID's family, none for any other UUID.
std::optional<std::uint16_t> shortUUID(const SdpElement& element) {
    static constexpr std::uint8_t baseTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                                  0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB};
    if (element.type != SdpElement::Type::uuid) return std::nullopt;
    const Bytes& v = element.value;
    if (v.size() == 2) return static_cast<std::uint16_t>(v[0] << 8 | v[1]);
    // The bytes 00 00 11 01 give 0x1101. With either of the first two bytes set the value needs
    // more than 16 bits, so there is none.
    if ((v.size() == 4 || v.size() == 16) && v[0] == 0 && v[1] == 0 &&
        (v.size() == 4 || std::equal(std::begin(baseTail), std::end(baseTail), v.begin() + 4)))
        return static_cast<std::uint16_t>(v[2] << 8 | v[3]);
    return std::nullopt;
}

}  // namespace sdp_record

const SdpElement* SdpRecord::attribute(std::uint16_t id) const {
    // The first of several equal ids wins. The pointer leads into this record and lasts only while
    // its attributes stay unchanged.
    for (const auto& [key, value] : attributes)
        if (key == id) return &value;
    return nullptr;
}

std::vector<Bytes> SdpRecord::classes() const {
    const SdpElement* list = attribute(serviceClassIDList);
    if (!list) return {};
    if (list->type == SdpElement::Type::uuid) return {list->value};
    std::vector<Bytes> uuids;
    // UUIDs keep the size they were sent in, so equal classes may differ in bytes; hasClass()
    // compares across sizes.
    for (const SdpElement& item : list->items)
        if (item.type == SdpElement::Type::uuid) uuids.push_back(item.value);
    return uuids;
}

bool SdpRecord::hasClass(std::uint16_t uuid16) const {
    const SdpElement* list = attribute(serviceClassIDList);
    if (!list) return false;
    // True only for a bare UUID; a list has no short value, and its items are tested next.
    if (sdp_record::shortUUID(*list) == uuid16) return true;
    return std::any_of(list->items.begin(), list->items.end(), [&](const SdpElement& item) {
        return sdp_record::shortUUID(item) == uuid16;
    });
}

std::optional<int> SdpRecord::rfcommChannel() const {
    const SdpElement* list = attribute(protocolDescriptorList);
    if (!list || list->type != SdpElement::Type::sequence) return std::nullopt;
    for (const SdpElement& descriptor : list->items) {
        // For the descriptors {0x0100} and {0x0003, 5}, the first has no parameter and is skipped,
        // and the second gives channel 5.
        if (descriptor.type != SdpElement::Type::sequence || descriptor.items.size() < 2) continue;
        if (sdp_record::shortUUID(descriptor.items[0]) != rfcomm) continue;
        const SdpElement& parameter = descriptor.items[1];
        // The first RFCOMM descriptor decides: if its parameter is unusable, no later one is
        // tried.
        if (parameter.type != SdpElement::Type::unsignedInteger) return std::nullopt;
        const auto channel = parameter.number();
        if (!channel || *channel < 1 || *channel > 255) return std::nullopt;
        return static_cast<int>(*channel);
    }
    return std::nullopt;
}

std::optional<std::vector<SdpRecord>> SdpRecord::decodeLists(ByteView lists) {
    auto outer = SdpElement::decode(lists);
    // decode() has moved `lists` past the outer sequence, so any bytes still there are left over.
    if (!outer || !lists.empty() || outer->type != SdpElement::Type::sequence) return std::nullopt;
    std::vector<SdpRecord> records;
    for (SdpElement& list : outer->items) {
        // An even count means every id has a value, so i + 1 below stays in range. One bad list
        // refuses the whole answer.
        if (list.type != SdpElement::Type::sequence || list.items.size() % 2 != 0)
            return std::nullopt;
        SdpRecord record;
        for (std::size_t i = 0; i < list.items.size(); i += 2) {
            const SdpElement& key = list.items[i];
            // The size check comes before the two bytes are read: 00 04 becomes id 0x0004.
            if (key.type != SdpElement::Type::unsignedInteger || key.value.size() != 2)
                return std::nullopt;
            record.attributes.emplace_back(
                static_cast<std::uint16_t>(key.value[0] << 8 | key.value[1]),
                std::move(list.items[i + 1]));
        }
        records.push_back(std::move(record));
    }
    return records;
}

}  // namespace cobaltine

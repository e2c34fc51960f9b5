// Feeds arbitrary text, as it comes from the settings file, to the reader and the editor of the
// stored software key assignments ("software.keys"). Nothing may abort or read out of bounds. An
// edit gives a JSON object in which the keyboard's slot reads back as the pair stored (or is gone
// when none is), every other slot and keyboard reads as before, every other member keeps its
// text byte for byte and in order, and the same edit made again changes nothing.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "peripherals/input/Assignments.h"

using namespace cobaltine;

namespace {

void insist(bool condition) {
    if (!condition) std::abort();
}

// Connection key texts as the store writes them, and ones that need escapes or are not ASCII.
const std::array<std::string, 4> softwareKeysConnections{"usb-046d-c33c-1", "", "a\"b\\c",
                                                         "kb \xC3\xA9\x7F"};

// The members of a JSON object in the order written, each as its name and its whole text:
// what the editor must leave alone, read with the library instead of the scanner under test.
std::vector<std::pair<std::string, std::string>> writtenMembers(const std::string& text) {
    using Json = nlohmann::ordered_json;
    std::vector<std::pair<std::string, std::string>> result;
    const Json json = Json::parse(text, nullptr, false);
    if (!json.is_object()) return result;
    for (const auto& [name, value] : json.items())
        result.emplace_back(name, value.dump());
    return result;
}

std::map<int, Assignments::Pair> pairsOf(const Assignments::Table& table, const std::string& key) {
    const auto found = table.find(key);
    return found == table.end() ? std::map<int, Assignments::Pair>{} : found->second;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    // Byte 0: the slot (signed); byte 1: the connection, the pair's form and whether data is
    // stored at all; byte 2: the pair's value. The rest is the stored text.
    const int slot = static_cast<std::int8_t>(data[0]);
    const std::string& connection = softwareKeysConnections[data[1] & 0x03];
    std::optional<Assignments::Pair> pair;
    switch (data[1] >> 2 & 0x03) {
        case 1:
            pair = Assignments::Pair{0, data[2]};
            break;
        case 2:
            pair = Assignments::Pair{1, data[2] << 8 | data[2]};
            break;
        case 3:
            pair = Assignments::Pair{data[2], -1, 7};
            break;
        default:
            break;
    }
    std::optional<std::string> stored;
    if (!(data[1] & 0x10)) stored.emplace(reinterpret_cast<const char*>(data + 3), size - 3);

    const Assignments::Table before = stored ? Assignments::decode(*stored) : Assignments::Table{};
    for (const auto& [keyboard, pairs] : before)
        (void)Assignments::actions(pairs);

    const std::string edited = Assignments::edited(stored, connection, slot, pair);
    insist(nlohmann::json::accept(edited));
    const Assignments::Table after = Assignments::decode(edited);

    // The slot as stored now, every other slot of the keyboard as before.
    std::map<int, Assignments::Pair> expected = pairsOf(before, connection);
    expected.erase(slot);
    if (pair) expected[slot] = *pair;
    insist(pairsOf(after, connection) == expected);
    for (const auto& [keyboard, pairs] : before)
        if (keyboard != connection) insist(pairsOf(after, keyboard) == pairs);
    for (const auto& [keyboard, pairs] : after)
        if (keyboard != connection) insist(before.contains(keyboard));

    // Every other keyboard's member as it was written, in its order. (The library keeps the
    // first place and the last value of a repeated name, and the editor its last place: only
    // names written once compare.)
    if (stored) {
        std::map<std::string, int> count;
        for (const auto& [name, text] : writtenMembers(*stored))
            ++count[name];
        std::vector<std::pair<std::string, std::string>> kept, now;
        for (const auto& member : writtenMembers(*stored))
            if (member.first != connection && count[member.first] == 1) kept.push_back(member);
        for (const auto& member : writtenMembers(edited))
            if (member.first != connection && count[member.first] == 1) now.push_back(member);
        insist(kept == now);
    }

    // Made again, the edit finds its own result and leaves it as it is.
    insist(Assignments::edited(edited, connection, slot, pair) == edited);
    return 0;
}

/*
 * Checks how entries that describe the same unit are thinned out to those with the best
 * connection. Each case sends a list through UnitKey::entries by way of a helper that reduces the
 * survivors to their ids, so the order is compared as well.
 */
#include <gtest/gtest.h>

#include "peripherals/contract/UnitKey.h"

using namespace cobaltine;

namespace {

struct Entry {
    std::string id;
    std::optional<UnitKey> unit;
    std::optional<Connection> connection;
};

std::vector<std::string> kept(const std::vector<Entry>& entries) {
    std::vector<std::string> ids;
    for (const Entry& entry : UnitKey::entries(
             entries, [](const Entry& e) { return e.unit; },
             [](const Entry& e) { return e.connection; }))
        ids.push_back(entry.id);
    return ids;
}

}  // namespace

TEST(UnitKey, EntriesKeepTheBestConnectionOfEachUnit) {
    const UnitKey cable(0x046D, 0xC539, "SER1");
    const UnitKey receiver(0x046D, 0x4099, "SER1");  // same unit, other product id
    const UnitKey other(0x046D, 0xC539, "SER2");
    // With no serial, two units of one model cannot be told apart, so entries under this key are
    // not merged: s1 and s2 both stay although only s2 is wired.
    const UnitKey shared(0x046D, 0xC539, std::nullopt);
    const auto wired = Connection::wired;
    const auto wireless = Connection::wireless;
    const auto bluetooth = Connection::bluetooth;
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        std::vector<std::string> kept;
    };
    // In the last case b and a share SER1 and wireless outranks bluetooth, so b goes; c has SER2
    // and stays in front.
    const Case cases[] = {
        {"wired beats bluetooth", {{"bt", cable, bluetooth}, {"usb", cable, wired}}, {"usb"}},
        {"product ids are not compared",
         {{"usb", cable, wired}, {"dongle", receiver, wireless}},
         {"usb"}},
        {"equal ranks all stay", {{"a", cable, wireless}, {"b", receiver, wireless}}, {"a", "b"}},
        {"no connection ranks last",
         {{"none", cable, std::nullopt}, {"usb", cable, wired}},
         {"usb"}},
        {"other units stay", {{"one", cable, bluetooth}, {"two", other, wired}}, {"one", "two"}},
        {"without serial or key always stay",
         {{"s1", shared, bluetooth}, {"s2", shared, wired}, {"nokey", std::nullopt, bluetooth}},
         {"s1", "s2", "nokey"}},
        {"order is kept",
         {{"c", other, wireless}, {"b", cable, bluetooth}, {"a", receiver, wireless}},
         {"c", "a"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kept(c.entries), c.kept) << c.what;
}

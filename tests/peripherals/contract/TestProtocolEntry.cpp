#include <gtest/gtest.h>

#include "peripherals/contract/ProtocolEntry.h"
#include "peripherals/contract/Sourced.h"

using namespace cobaltine;
using K = PeripheralKind;
using C = Connection;

namespace {
TestedDevice tested(const char* name, K kind, C connection) {
    return TestedDevice(name, {0x1532, 1}, kind, connection, Provenance::hardware("bench"));
}
}  // namespace

TEST(ProtocolEntry, MergesByNameAndCompanyInFirstOrder) {
    const std::vector<ProtocolEntry> entries{
        ProtocolEntry("Chroma", "Razer", std::nullopt, {K::mouse}, {C::wired},
                      {tested("A", K::mouse, C::wired)}),
        ProtocolEntry("HID++", "Logitech", "hidpp", {K::mouse}, {C::wireless}, {}),
        ProtocolEntry(
            "Chroma", "Razer", "chroma", {K::keyboard, K::mouse}, {C::bluetooth},
            {tested("B", K::keyboard, C::bluetooth), tested("A", K::mouse, C::bluetooth)}),
        ProtocolEntry("Chroma", "Other", "x", {K::mouse}, {C::wired}, {}),
        ProtocolEntry("Chroma", "Razer", "later", {K::mouse}, {C::wired},
                      {tested("A", K::mouse, C::wired)}),
    };
    const auto merged = ProtocolEntry::merged(entries);
    ASSERT_EQ(merged.size(), 3u);
    const ProtocolEntry& chroma = merged[0];
    EXPECT_EQ(chroma.identifier, "chroma");  // taken from the later copy, then never replaced
    EXPECT_EQ(chroma.kinds, (std::vector<K>{K::mouse, K::keyboard}));
    EXPECT_EQ(chroma.connections, (std::vector<C>{C::wired, C::bluetooth}));
    ASSERT_EQ(chroma.tested.size(), 4u);  // duplicates are kept
    EXPECT_EQ(chroma.tested[1].name, "B");
    EXPECT_EQ(merged[1].name, "HID++");
    EXPECT_EQ(merged[2].company, "Other");
}

TEST(Provenance, TrustAndSourcedValues) {
    EXPECT_FALSE(Provenance::thirdParty("forum").isTrusted());
    EXPECT_TRUE(Provenance::device().isTrusted());
    EXPECT_TRUE(Provenance::documentation("manual").isTrusted());
    EXPECT_NE(Provenance::hardware("a"), Provenance::hardware("b"));
    const Sourced<int> dpi(26000, Provenance::officialTool("tool"));
    EXPECT_EQ(dpi.known(), 26000);
}

using ProtocolEntryDeathTest = ::testing::Test;

TEST(ProtocolEntryDeathTest, RequirementsStopTheProgram) {
    EXPECT_DEATH(ProtocolEntry("", "c", std::nullopt, {K::mouse}, {C::wired}, {}), "name");
    EXPECT_DEATH(ProtocolEntry("n", "c", "", {K::mouse}, {C::wired}, {}), "identifier");
    EXPECT_DEATH(ProtocolEntry("n", "c", std::nullopt, {K::unknown}, {C::wired}, {}), "kinds");
    EXPECT_DEATH(ProtocolEntry("n", "c", std::nullopt, {K::mouse}, {}, {}), "connections");
    EXPECT_DEATH(ProtocolEntry("n", "c", std::nullopt, {K::mouse}, {C::wired},
                               {tested("A", K::keyboard, C::wired)}),
                 "kind is listed");
    EXPECT_DEATH(TestedDevice("A", {1, 2}, K::mouse, C::wired, Provenance::thirdParty("x")),
                 "hardware");
    EXPECT_DEATH(TestedDevice("A", {1, 2}, K::mouse, C::wired, Provenance::hardware("")),
                 "hardware");
}

/*
 * Checks how protocol entries are merged, how the origin of a value decides whether it is trusted,
 * and which constructor arguments end the program. The merge runs over a list with repeated names
 * and companies, and the result is compared field by field. The death tests break one requirement
 * at a time and look for a word of the message it leaves.
 */
#include <gtest/gtest.h>

#include "peripherals/contract/ProtocolEntry.h"
#include "peripherals/contract/Sourced.h"

using namespace cobaltine;
using DeviceKind = PeripheralKind;
using Link = Connection;

namespace {
// The ids and the provenance are the same for each device, so name, kind and connection are what
// tells two of them apart.
TestedDevice tested(const char* name, DeviceKind kind, Link connection) {
    return TestedDevice(name, {0x1532, 1}, kind, connection, Provenance::hardware("bench"));
}
}  // namespace

TEST(ProtocolEntry, MergesByNameAndCompanyInFirstOrder) {
    // Five entries give three: "Chroma" from "Razer" occurs three times and collapses into the
    // first position, while the same name from "Other" stays separate.
    const std::vector<ProtocolEntry> entries{
        ProtocolEntry("Chroma", "Razer", std::nullopt, {DeviceKind::mouse}, {Link::wired},
                      {tested("A", DeviceKind::mouse, Link::wired)}),
        ProtocolEntry("HID++", "Logitech", "hidpp", {DeviceKind::mouse}, {Link::wireless}, {}),
        ProtocolEntry("Chroma", "Razer", "chroma", {DeviceKind::keyboard, DeviceKind::mouse},
                      {Link::bluetooth},
                      {tested("B", DeviceKind::keyboard, Link::bluetooth),
                       tested("A", DeviceKind::mouse, Link::bluetooth)}),
        ProtocolEntry("Chroma", "Other", "x", {DeviceKind::mouse}, {Link::wired}, {}),
        ProtocolEntry("Chroma", "Razer", "later", {DeviceKind::mouse}, {Link::wired},
                      {tested("A", DeviceKind::mouse, Link::wired)}),
    };
    const auto merged = ProtocolEntry::merged(entries);
    ASSERT_EQ(merged.size(), 3u);
    const ProtocolEntry& chroma = merged[0];
    EXPECT_EQ(chroma.identifier, "chroma");  // taken from the later copy, then never replaced
    // Kinds and connections are unions in order of first appearance: the third entry lists
    // keyboard before mouse, but mouse is already there, so keyboard is appended.
    EXPECT_EQ(chroma.kinds, (std::vector<DeviceKind>{DeviceKind::mouse, DeviceKind::keyboard}));
    EXPECT_EQ(chroma.connections, (std::vector<Link>{Link::wired, Link::bluetooth}));
    // One device from the first entry, two from the third and one from the fifth make four, with
    // "B" at index 1.
    ASSERT_EQ(chroma.tested.size(), 4u);  // duplicates are kept
    EXPECT_EQ(chroma.tested[1].name, "B");
    EXPECT_EQ(merged[1].name, "HID++");
    EXPECT_EQ(merged[2].company, "Other");
}

TEST(Provenance, TrustAndSourcedValues) {
    EXPECT_FALSE(Provenance::thirdParty("forum").isTrusted());
    EXPECT_TRUE(Provenance::device().isTrusted());
    EXPECT_TRUE(Provenance::documentation("manual").isTrusted());
    // The detail text takes part in equality, not just the kind of source.
    EXPECT_NE(Provenance::hardware("a"), Provenance::hardware("b"));
    const Sourced<int> dpi(26000, Provenance::officialTool("tool"));
    EXPECT_EQ(dpi.known(), 26000);
}

using ProtocolEntryDeathTest = ::testing::Test;

TEST(ProtocolEntryDeathTest, RequirementsStopTheProgram) {
    EXPECT_DEATH(ProtocolEntry("", "c", std::nullopt, {DeviceKind::mouse}, {Link::wired}, {}),
                 "name");
    EXPECT_DEATH(ProtocolEntry("n", "c", "", {DeviceKind::mouse}, {Link::wired}, {}), "identifier");
    // A list that holds just the unknown kind is refused although it is not empty.
    EXPECT_DEATH(ProtocolEntry("n", "c", std::nullopt, {DeviceKind::unknown}, {Link::wired}, {}),
                 "kinds");
    EXPECT_DEATH(ProtocolEntry("n", "c", std::nullopt, {DeviceKind::mouse}, {}, {}), "connections");
    EXPECT_DEATH(ProtocolEntry("n", "c", std::nullopt, {DeviceKind::mouse}, {Link::wired},
                               {tested("A", DeviceKind::keyboard, Link::wired)}),
                 "kind is listed");
    EXPECT_DEATH(
        TestedDevice("A", {1, 2}, DeviceKind::mouse, Link::wired, Provenance::thirdParty("x")),
        "hardware");
    // A hardware source is not enough; its detail must not be empty either.
    EXPECT_DEATH(
        TestedDevice("A", {1, 2}, DeviceKind::mouse, Link::wired, Provenance::hardware("")),
        "hardware");
}

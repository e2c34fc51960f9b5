/*
 * Pins down the fixed vocabulary of capabilities, sections, notes and change notices. The tests
 * walk the enum cases, look values up by their text and query the note helpers for the sections a
 * note applies to. Change notices are built directly and merged to see that both sides survive.
 */
#include <gtest/gtest.h>

#include <set>

#include "peripherals/device/ChangeNotice.h"
#include "peripherals/device/DeviceNote.h"

using namespace cobaltine;

TEST(DeviceVocabulary, EveryCapabilityBelongsToExactlyOneSection) {
    // A multiset keeps repeats, so a capability listed under two sections counts 2 and one left
    // out counts 0; a plain set would hide the first error.
    std::multiset<Capability> seen;
    for (DeviceSection s : allCases<DeviceSection>())
        for (Capability c : capabilities(s))
            seen.insert(c);
    for (Capability c : allCases<Capability>())
        EXPECT_EQ(seen.count(c), 1u) << toText(c);
    // Reading index 1 makes the order within a section part of the check.
    EXPECT_EQ(capabilities(DeviceSection::audio)[1], Capability::naming);
    EXPECT_FALSE(fromText<Capability>("name").has_value());
    EXPECT_TRUE(changesOnDevice(Capability::profiles));
    EXPECT_FALSE(changesOnDevice(Capability::lighting));
}

TEST(DeviceVocabulary, NotesAndWhereTheyApply) {
    namespace N = device_note;
    EXPECT_EQ(fromText<DeviceNote>("asleep"), DeviceNote::asleep);
    EXPECT_FALSE(fromText<DeviceNote>("Asleep").has_value());
    EXPECT_TRUE(N::isAboutConnection(DeviceNote::batteryOnlyByConnection));
    EXPECT_TRUE(N::isAboutJournal(DeviceNote::journalUnreadable));
    EXPECT_EQ(N::place(DeviceNote::sharedOriginal), N::Place::settings);
    EXPECT_FALSE(N::applies(DeviceNote::sharedOriginal, DeviceSection::inputs));
    EXPECT_TRUE(N::applies(DeviceNote::activationUnconfirmed, DeviceSection::inputs));
    EXPECT_FALSE(N::applies(DeviceNote::activationUnconfirmed, DeviceSection::pointer));
    EXPECT_TRUE(N::applies(DeviceNote::asleep, DeviceSection::power));
    EXPECT_EQ(N::sections(DeviceNote::activationUnconfirmed),
              std::vector<DeviceSection>{DeviceSection::inputs});

    // The keys differ in the third argument alone. The shared-original note needs a key, no serial
    // in it, and the flag set, so dropping one of these gives an empty list.
    const UnitKey shared(1, 2, std::nullopt), serial(1, 2, "SN1");
    EXPECT_EQ(N::settings(shared, true), std::vector<DeviceNote>{DeviceNote::sharedOriginal});
    EXPECT_TRUE(N::settings(std::nullopt, true).empty());
    EXPECT_TRUE(N::settings(serial, true).empty());
    EXPECT_TRUE(N::settings(shared, false).empty());
}

TEST(DeviceVocabulary, ChangeNotices) {
    const ChangeNotice none{}, battery{{}, true}, rate{{Capability::rate}, false};
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none.merging(battery), battery);
    // The capability comes from one notice and the battery flag from the other.
    const ChangeNotice both = rate.merging(battery);
    EXPECT_EQ(both.capabilities, std::set<Capability>{Capability::rate});
    EXPECT_TRUE(both.battery);
}

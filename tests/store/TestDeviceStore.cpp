/*
 * Checks how DeviceStore turns the links it is given into the devices it lists, the one it
 * selects, and the status and notices that go with them. Most tests take a StoreFixture, describe
 * links as LinkShape values, put them straight into the store's observable fields and read the
 * answers computed from them. An id is made of a link's source, location and, where there is one,
 * slot: location 20 and slot 1 of source "A" give "A.20.1", and a shape that names no source gets
 * "hid". Tables of cases build a new fixture for each row, so nothing carries over from one to the
 * next.
 */
#include <gtest/gtest.h>

#include <regex>

#include "tests/store/StoreFixture.h"

using namespace cobaltine;
using namespace cobaltine::testing;
using Device = DeviceStore::Device;
using Idle = DeviceStore::Status;

TEST(DeviceStore, StartsEmptyWithTheSavedSelection) {
    StoreFixture f;
    f.defaults->setString("device.selected", "hid.20");
    // Saved before the store is made, since the test is about what a new store picks up from the
    // defaults.
    const auto store = f.makeStore();
    EXPECT_EQ(store->selection(), "hid.20");
    EXPECT_TRUE(store->devices().empty());
    // The saved id stays as the selection although no device is listed to match it; selection()
    // and selected() answer different questions.
    EXPECT_EQ(store->selected(), std::nullopt);
    EXPECT_EQ(store->selectedLink(), std::nullopt);
    EXPECT_EQ(store->notice(), std::nullopt);
    EXPECT_FALSE(store->isBusy());
    EXPECT_EQ(store->idle.get(), Idle::noDevice());
    EXPECT_EQ(store->retry.seconds, 5);
    EXPECT_FALSE(store->retry.wait.has_value());
    EXPECT_EQ(store->generation.get(), 0);
    EXPECT_FALSE(store->isWatched.get());
    // An exact comparison, which works because the executor's clock does not move on between the
    // two readings.
    EXPECT_EQ(store->startedAt, f.executor.clock().now());
    EXPECT_EQ(store->verdicts, f.findings);
    EXPECT_FALSE(store->keyboards->isEnabled());
    // A new store must let a reading begin, so an empty result here would be the failure.
    EXPECT_FALSE(store->session.beginReading() == std::nullopt);
    EXPECT_TRUE(store->queued.isEmpty());
    // The whole text has to match: three groups of digits with dots between them, so "1.20.3"
    // passes and "1.20" does not.
    EXPECT_TRUE(std::regex_match(DeviceStore::version(), std::regex(R"(\d+\.\d+\.\d+)")));
}

TEST(DeviceStore, ASelectionOfAnotherTypeIsNoSelection) {
    StoreFixture f;
    // The defaults hold a number here, which reads as absent when a string is asked for, so the
    // store starts as if nothing had been saved.
    f.defaults->setInteger("device.selected", 7);
    EXPECT_EQ(f.makeStore()->selection(), std::nullopt);
}

TEST(DeviceStore, EveryAssignmentOfTheSelectionIsSaved) {
    StoreFixture f;
    f.store->setSelection("hid.7");
    // A new Defaults on the same folder sees only what is on disk, so the save has to happen with
    // the assignment and not at some later point.
    EXPECT_EQ(Defaults(f.folder.root() / "config").string("device.selected"), "hid.7");
    f.store->setSelection(std::nullopt);
    EXPECT_EQ(Defaults(f.folder.root() / "config").string("device.selected"), std::nullopt);
}

TEST(DeviceStore, ChoosesTheSelectedDevice) {
    // This shape and `c201` share location and slot and differ in source, which is what makes the
    // legacy id "usb.20.1" ambiguous when both are listed.
    const LinkShape a201{.source = "A", .location = 20, .slot = 1, .candidate = 1};
    const LinkShape b7{.source = "B", .location = 7, .candidate = 2};
    const LinkShape c201{.source = "C", .location = 20, .slot = 1, .candidate = 3};
    const LinkShape d9{.source = "D", .location = 9, .candidate = 4};
    struct Case {
        const char* name;
        std::vector<LinkShape> links;
        std::optional<std::string> selection;
        std::optional<std::string> selected;
    };
    // An exact id wins wherever it stands in the list. A legacy "usb." id is matched by location
    // and slot whatever the source, but only if a single link fits: with A.20.1 and C.20.1 both
    // listed the store falls back to the first device, B.7, as it does for an id that matches
    // nothing.
    const Case cases[] = {
        {"nothing saved", {b7, d9, a201}, std::nullopt, "B.7"},
        {"a saved id that is listed", {b7, d9, a201}, "D.9", "D.9"},
        {"a saved id that is not listed", {b7, d9}, "A.20.1", "B.7"},
        {"the legacy form", {a201, b7}, "usb.20.1", "A.20.1"},
        {"the legacy form, other order", {b7, a201}, "usb.20.1", "A.20.1"},
        {"the legacy form matching two", {b7, a201, c201}, "usb.20.1", "B.7"},
        {"the legacy form matching none", {d9, b7}, "usb.20.1", "D.9"},
        {"nothing listed", {}, "B.7", std::nullopt},
    };
    for (const Case& c : cases) {
        StoreFixture f;
        f.store->links.set(linksOf(c.links));
        f.store->setSelection(c.selection);
        const auto selected = f.store->selected();
        EXPECT_EQ(selected ? std::optional(selected->id) : std::nullopt, c.selected) << c.name;
        const auto link = f.store->selectedLink();
        // The device and the link are asked for separately and must agree, or a caller could show
        // one device and talk to another.
        EXPECT_EQ(link ? std::optional(link->device.id) : std::nullopt, c.selected) << c.name;
        // Choosing never rewrites what was saved.
        EXPECT_EQ(f.store->selection(), c.selection) << c.name;
    }
}

TEST(DeviceStore, ListsOneUnitOnceOverItsBestConnection) {
    const LinkShape receiver{.location = 1, .connection = Connection::wireless, .serial = "S1"};
    // Another product number than the receiver's but the same vendor and serial number, which is
    // enough to count as the same unit.
    const LinkShape cable{.location = 2, .product = 0x0002, .serial = "S1"};
    const LinkShape secondReceiver{
        .location = 3, .connection = Connection::wireless, .serial = "S1"};
    const LinkShape otherVendor{.location = 4, .vendor = 0x046D, .serial = "S1"};
    const LinkShape noSerial{.location = 5, .connection = Connection::wireless};
    const LinkShape noSerialCable{.location = 6};
    struct Case {
        const char* name;
        std::vector<LinkShape> links;
        std::vector<std::string> listed;
    };
    // Only a cable and a receiver of one unit are merged, and the cable stays. Two receivers with
    // the same serial number are both listed, as neither connection is better, and links without a
    // serial number are never merged because nothing shows that they belong together.
    const Case cases[] = {
        {"cable and receiver", {receiver, cable}, {"hid.2"}},
        {"two receivers", {receiver, secondReceiver}, {"hid.1", "hid.3"}},
        {"another vendor's serial", {receiver, otherVendor}, {"hid.1", "hid.4"}},
        {"no serial", {noSerial, noSerialCable}, {"hid.5", "hid.6"}},
    };
    for (const Case& c : cases) {
        StoreFixture f;
        f.store->links.set(linksOf(c.links));
        EXPECT_EQ(idsOf(f.store->devices()), c.listed) << c.name;
    }
}

TEST(DeviceStore, AnAsleepPartialLinkIsListedOnlyOnceItAnswered) {
    StoreFixture f;
    // Partial and asleep at once: the receiver is there, but the mouse behind it has not answered.
    const LinkShape asleep{
        .location = 9, .vendor = 0x1532, .product = 0x00B7, .isPartial = true, .isAsleep = true};
    const LinkShape awake{.location = 10};
    f.store->links.set(linksOf({asleep, awake}));
    EXPECT_EQ(idsOf(f.store->devices()), std::vector<std::string>{"hid.10"});
    // The link left out is reported here instead, with vendor and product in hexadecimal without
    // leading zeros, so 0x00B7 appears as B7.
    EXPECT_EQ(f.store->unlisted(),
              std::vector<std::string>{"receiver without peripheral: 1532:B7 hid"});

    // The same candidate answered before: its asleep link stays listed.
    f.store->remember(linkOf({.location = 9, .vendor = 0x1532, .product = 0x00B7}));
    // The link was remembered from a shape without the partial and asleep flags and still matches,
    // so those flags play no part in telling candidates apart. The device comes back in its place
    // in the order of the links.
    EXPECT_EQ(idsOf(f.store->devices()), (std::vector<std::string>{"hid.9", "hid.10"}));
    EXPECT_TRUE(f.store->unlisted().empty());
    // Asleep notes on a link that is not partial never unlist it.
    EXPECT_FALSE(DeviceStore::isAsleep(linkOf({.isAsleep = true})));
}

TEST(DeviceStore, PublishesWhatToShowWhenNothingIsListed) {
    // A link that is never listed in this test, because it is partial and asleep and has not been
    // remembered. Its candidate counts as resting.
    const LinkShape asleepA{.location = 1, .name = "A", .isPartial = true, .isAsleep = true};
    const DeviceCandidate a = candidateOf(asleepA);
    const DeviceCandidate b = candidateOf({.location = 2, .name = "B"});
    struct Case {
        const char* name;
        std::vector<LinkShape> links;
        std::vector<DeviceCandidate> candidates;
        std::optional<std::string> leaving;
        Idle idle;
    };
    // With a candidate that is not resting, the name given is shown; without a name, the first
    // such candidate's is, so A is passed over for B. If there are no candidates, or all of them
    // rest, the status is "no device" even when a name was given. As soon as a device is listed
    // the status is left as it was.
    const Case cases[] = {
        {"a name given", {asleepA}, {a, b}, "Gone", Idle::unresponsive("Gone")},
        {"no name", {asleepA}, {a, b}, std::nullopt, Idle::unresponsive("B")},
        {"no candidates", {}, {}, "Gone", Idle::noDevice()},
        {"every candidate resting", {asleepA}, {a}, "Gone", Idle::noDevice()},
        {"a device listed", {{.location = 2}}, {a, b}, "Gone", Idle::unresponsive("Before")},
    };
    for (const Case& c : cases) {
        StoreFixture f;
        // A status no other row expects, so the last row can tell "left alone" from "set to
        // something".
        f.store->idle.set(Idle::unresponsive("Before"));
        f.store->links.set(linksOf(c.links));
        f.store->candidates = c.candidates;
        f.store->publishIdle(c.leaving);
        EXPECT_EQ(f.store->idle.get(), c.idle) << c.name;
    }
}

TEST(DeviceStore, RememberingAnAnswerSupersedesTheSameDeviceElsewhere) {
    struct Case {
        const char* name;
        LinkShape earlier;
        LinkShape now;
        bool isKept;
    };
    // An earlier answer is dropped if the vendor is the same and either the serial numbers match
    // or the driver knows the model name and it matches. Two different serial numbers outweigh an
    // equal name, since they mean two units of one model, and a name the driver does not know
    // proves nothing.
    const Case cases[] = {
        {"same vendor and serial",
         {.location = 1, .serial = "S"},
         {.location = 2, .product = 2, .connection = Connection::wireless, .serial = "S"},
         false},
        {"same known model name",
         {.location = 1, .name = "Viper"},
         {.location = 2, .name = "Viper"},
         false},
        {"another vendor, same serial",
         {.location = 1, .serial = "S"},
         {.location = 2, .vendor = 0x046D, .serial = "S"},
         true},
        {"another vendor, same name",
         {.location = 1, .name = "Mouse"},
         {.location = 2, .name = "Mouse", .vendor = 0x046D},
         true},
        {"different serials, same name",
         {.location = 1, .serial = "S"},
         {.location = 2, .serial = "T"},
         true},
        {"a name the driver does not know",
         {.location = 1, .isKnown = false},
         {.location = 2, .isKnown = false},
         true},
    };
    for (const Case& c : cases) {
        StoreFixture f;
        f.store->remember(linkOf(c.earlier));
        f.store->remember(linkOf(c.now));
        const auto& answered = f.store->answered.get();
        // `isKept` is about the earlier candidate; the one remembered last has to be there in
        // every row.
        EXPECT_EQ(answered.contains(candidateOf(c.earlier)), c.isKept) << c.name;
        EXPECT_TRUE(answered.contains(candidateOf(c.now))) << c.name;
    }
}

TEST(DeviceStore, TellsViewsOfChangesTheyRead) {
    StoreFixture f;
    f.store->links.set(linksOf({{.location = 1}, {.location = 2}}));
    int devicesRead = 0, idleRead = 0;
    // Not const, unlike the next one, because it is replaced with a new tracking after its first
    // call.
    Tracking devices = track([&] { (void)f.store->devices(); }, [&] { ++devicesRead; });
    const Tracking idle = track([&] { (void)f.store->idle.get(); }, [&] { ++idleRead; });

    // An equal status notifies nobody; an update that changes nothing neither.
    f.store->idle.set(Idle::noDevice());
    f.store->update("hid.1", [](Device&) {});
    // No link has this id, so the function has no device to change and nobody is told.
    f.store->update("hid.99", [](Device& d) { d.manufacturer = "never"; });
    EXPECT_EQ(devicesRead, 0);
    EXPECT_EQ(idleRead, 0);

    // A real change to one device reaches whoever read the list, though they did not ask for that
    // device in particular.
    f.store->update("hid.2", [](Device& d) { d.battery = BatteryStatus{50, false}; });
    EXPECT_EQ(devicesRead, 1);
    EXPECT_EQ(f.store->devices()[1].battery, (BatteryStatus{50, false}));

    // Any assignment of the links notifies, even of equal ones.
    devices = track([&] { (void)f.store->devices(); }, [&] { ++devicesRead; });
    f.store->links.set(f.store->links.get());
    EXPECT_EQ(devicesRead, 2);
    EXPECT_EQ(idleRead, 0);
}

TEST(DeviceStore, IsBusyWhileTheSelectedDeviceSwitchesOrIsAway) {
    StoreFixture f;
    f.store->links.set(linksOf({{.location = 1}, {.location = 2}}));
    f.store->setSelection("hid.2");
    EXPECT_FALSE(f.store->isBusy());
    // Another device is switching, which must not make the selected one look busy.
    f.store->switching.set({"hid.1"});
    EXPECT_FALSE(f.store->isBusy());
    f.store->switching.set({"hid.2"});
    EXPECT_TRUE(f.store->isBusy());
    f.store->switching.set({});
    // The switching set was emptied just before, so only the absence can make the store busy now.
    // Index 1 is hid.2, the selected device.
    f.store->links.change([&](auto& links) { links[1].absence = f.store->absence(false); });
    EXPECT_TRUE(f.store->isBusy());
}

TEST(DeviceStore, ShowsTheNoticeOfTheSelectedDevice) {
    StoreFixture f;
    f.store->links.set(linksOf({{.location = 1}, {.location = 2}}));
    f.store->notices.set({{"hid.2", "notice.asleep"}});
    // Nothing is selected, so the first device, hid.1, stands in, and the notice belongs to hid.2.
    EXPECT_EQ(f.store->notice(), std::nullopt);
    f.store->setSelection("hid.2");
    EXPECT_EQ(f.store->notice(), "notice.asleep");
}

TEST(DeviceStore, AbsencesAtTheSameMomentAreStillTwo) {
    StoreFixture f;
    const auto first = f.store->absence(false);
    const auto second = f.store->absence(true);
    // The clock has not moved between the two calls, so the start alone cannot tell the absences
    // apart; the serial has to.
    EXPECT_EQ(first.start, second.start);
    EXPECT_NE(first.serial, second.serial);
    EXPECT_NE(first, second);
}

TEST(DeviceStore, LogsUnderTheStoreCategory) {
    // The category is spelled "deteccion", whatever the test's name suggests, and captured lines
    // are looked up by category, so both places have to use the same spelling.
    EXPECT_EQ(DeviceStore::trace().category(), "deteccion");
}

/*
 * Checks how printed keys, assignments and system remaps fit together, from pure functions up to
 * whole devices. A drawing gives each slot its printed action, and an assignment for that slot
 * overrides it. SoftwareKeyboard joins a device, which supplies the drawing, to an Assignments
 * object, which reads and edits one JSON text held under a single store key and shared between
 * keyboards. The in-memory store stands for the application's, so tests can compare the exact text
 * written and the connections remapped. Many steps build on the state left by earlier ones in the
 * same test, so their order matters.
 */
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <thread>

#include "peripherals/input/Assignments.h"
#include "peripherals/input/SoftwareKeyMap.h"
#include "peripherals/input/SoftwareKeyboard.h"
#include "peripherals/input/StandardKeyboard.h"
#include "peripherals/input/StandardSoftwareKeys.h"
#include "peripherals/input/SystemKeyboardType.h"
#include "support/FakeDevice.h"
#include "tests/peripherals/InputPrinting.h"

using namespace cobaltine;
using cobaltine::testing::FakeDevice;
using E = PeripheralError;

namespace cobaltine {
// GoogleTest finds this by argument-dependent lookup, so it has to live in the namespace of
// KeyRemap. Failed comparisons then show usages in hex, such as 0x700000004 -> 0xc000000cd.
inline void PrintTo(const KeyRemap& r, std::ostream* os) {
    *os << fmt::format("{:#x} -> {:#x}", r.source, r.destination);
}
}  // namespace cobaltine

namespace {

// The leading 0 means no modifiers, the form that can be expressed as a single usage; tests that
// want modifiers call InputAction::key directly.
InputAction key(std::uint8_t usage) {
    return InputAction::key(0, usage);
}

// Slots 1 to 4 print A, Space, Fn and nothing; slot 5 prints play/pause; a dial (slot 6) prints
// nothing either.
KeyboardArrangement drawing() {
    KeyboardArrangement a;
    for (int slot = 1; slot <= 5; ++slot)
        a.keys.push_back({.slot = slot, .x = double(slot)});
    a.clusters.push_back({.slots = {6}, .x = 7, .size = 1, .isDial = true});
    // Slots 4 and 6 are left out of the caps on purpose, and slot 3 has a cap without a usage.
    // Later tests need both kinds of slot that cannot be remapped.
    a.caps = {{1, key(0x04)},
              {2, key(0x2C)},
              {3, InputAction::named(KeyFunction::fn)},
              {5, InputAction::media(0xCD)}};
    return a;
}

// The application's store in memory: the defaults data and the connections remapped. Like the
// application's, it takes one caller at a time.
struct MemoryStore final : SoftwareKeyStore {
    // Guards both containers below. It is not recursive, so a change passed to update must not
    // call back into the store.
    std::mutex lock;
    // The transparent comparator lets find take a string_view without building a string first.
    std::map<std::string, std::string, std::less<>> defaults;
    std::vector<std::string> remapped;

    std::optional<std::string> data(std::string_view key) override {
        const std::scoped_lock hold(lock);
        const auto it = defaults.find(key);
        return it == defaults.end() ? std::nullopt : std::optional(it->second);
    }
    // The change runs while the lock is held, which makes reading the old text and writing the new
    // one a single step. Were the lock released between them, two keyboards could start from the
    // same text and the later write would undo the earlier one.
    void update(std::string_view key, const Change& change) override {
        const std::scoped_lock hold(lock);
        const auto it = defaults.find(key);
        const auto now = it == defaults.end() ? std::nullopt : std::optional(it->second);
        defaults.insert_or_assign(std::string(key), change(now));
    }
    void remap(const std::string& connection) override {
        const std::scoped_lock hold(lock);
        // Repeated connections are kept in call order, so tests can count the remap requests as
        // well as see whom they concern.
        remapped.push_back(connection);
    }
};

// The drawing of a successful answer; a failure counts as a test failure.
std::optional<KeyboardArrangement> drawn(const Result<std::optional<KeyboardArrangement>>& r) {
    // This check is what tells a failure from a successful answer without a drawing, since both
    // come back as nullopt. It does not stop the test, so the comparison at the caller still runs.
    EXPECT_TRUE(r.has_value());
    return r ? *r : std::nullopt;
}

}  // namespace

TEST(SoftwareKeys, UsagesInPageTimesTwoToThe32Form) {
    struct Case {
        std::optional<InputAction> action;
        std::optional<std::uint64_t> usage;
    };
    // The page sits above bit 32 and the usage below it: key 0x04 on page 7 gives 7 * 2^32 + 4.
    // Modifiers, hold-taps, named functions and native actions have no such single number and give
    // nullopt, as does a missing action.
    const Case cases[] = {
        {key(0x04), 0x7'0000'0004},
        {InputAction::key(0x02, 0x04), std::nullopt},
        {key(0xE7), 0x7'0000'00E7},
        {InputAction::media(0xE9), 0xC'0000'00E9},
        {InputAction::media(0xFFFF), 0xC'0000'FFFF},
        {InputAction::holdTap(0, 0x04), std::nullopt},
        {InputAction::named(KeyFunction::fn), std::nullopt},
        {InputAction::native(), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SoftwareKeyMap::usage(c.action), c.usage);
}

TEST(SoftwareKeys, Remaps) {
    KeyboardArrangement a = drawing();
    // Reprinting slot 2 as Caps Lock shows that the source of a remap comes from the cap, not from
    // the slot number.
    a.caps.insert_or_assign(2, key(0x39));
    const std::map<int, InputAction> assigned{
        {1, key(0x04)},                            // its own action: nothing
        {2, key(0xE0)},                            // Caps Lock to left Control
        {3, key(0x05)},                            // Fn sends no usage of its own
        {4, key(0x06)},                            // nor does an unprinted key
        {5, InputAction::named(KeyFunction::fn)},  // not a usage
        {9, key(0x07)},                            // not in the drawing
    };
    EXPECT_EQ(SoftwareKeyMap::remaps(a, assigned),
              (std::vector<KeyRemap>{{0x7'0000'0039, 0x7'0000'00E0}}));
    // Swapping two keys gives one remap for each direction. Slot 1 prints 0x04 and sends 0xCD,
    // slot 5 the reverse, and neither entry is followed through the other.
    EXPECT_EQ(
        SoftwareKeyMap::remaps(a, {{1, InputAction::media(0xCD)}, {5, key(0x04)}}),
        (std::vector<KeyRemap>{{0x7'0000'0004, 0xC'0000'00CD}, {0xC'0000'00CD, 0x7'0000'0004}}));
    EXPECT_TRUE(SoftwareKeyMap::remaps(a, {}).empty());
}

TEST(SoftwareKeys, LayoutAndTable) {
    // The layout has one set, numbered 1, because software remapping has no device profiles to
    // choose from. Slots 3, 4 and 6 are locked: Fn has no usage, and the other two have no cap to
    // remap from.
    const InputLayout layout = SoftwareKeyMap::layout(drawing());
    EXPECT_EQ(layout.sets(), (std::vector{InputSet{1, InputSet::Kind::profile, 1, {}, {}}}));
    EXPECT_EQ(layout.activeSet(), 1);
    EXPECT_EQ(layout.slots(), (std::vector{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(layout.locked(), (std::set{3, 4, 6}));
    EXPECT_EQ(layout.editable(), (std::set{InputAction::Kind::key, InputAction::Kind::media}));
    EXPECT_TRUE(layout.isSoftware());
    EXPECT_TRUE(layout.isAccessible());
    EXPECT_FALSE(layout.allowsModifiers());
    EXPECT_EQ(layout.arrangement(), drawing());

    const auto& keys = SoftwareKeyMap::keys();
    // The 90 common keys come first in their usual order, then the two ISO keys 0x32 and 0x64 and
    // the eight modifiers 0xE0 to 0xE7, making 100. The size is asserted because the iterator
    // arithmetic below depends on it.
    ASSERT_EQ(keys.size(), 100u);
    EXPECT_EQ(std::vector(keys.begin(), keys.begin() + 90), InputLayout::commonKeys());
    EXPECT_EQ(
        std::vector(keys.begin() + 90, keys.end()),
        (std::vector<std::uint8_t>{0x32, 0x64, 0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7}));
    std::vector<std::uint16_t> codes;
    // The dereference relies on each choice carrying a 16-bit parameter, as media actions do.
    for (const InputAction& a : SoftwareKeyMap::choices())
        codes.push_back(*a.parameter<std::uint16_t>());
    EXPECT_EQ(codes, (std::vector<std::uint16_t>{0xCD, 0xB5, 0xB6, 0xE9, 0xEA, 0xE2, 0x6F, 0x70}));

    // An assignment wins over the cap, and slots without one show their printed action. Slot 4
    // shows its assignment although the layout locks it; slot 6 has neither cap nor assignment and
    // falls back to native.
    const InputTable table = SoftwareKeyMap::table(drawing(), {{2, key(0x05)}, {4, key(0x06)}});
    EXPECT_EQ(table, (InputTable{1,
                                 {{1, key(0x04)},
                                  {2, key(0x05)},
                                  {3, InputAction::named(KeyFunction::fn)},
                                  {4, key(0x06)},
                                  {5, InputAction::media(0xCD)},
                                  {6, InputAction::native()}}}));
}

TEST(SoftwareKeys, SystemKeyboardType) {
    // Just 40 and 41 are answered, as not ISO and ISO. Other codes give nullopt rather than a
    // guess, so callers must handle three outcomes.
    EXPECT_EQ(SystemKeyboardType::isISO(std::optional(40)), false);
    EXPECT_EQ(SystemKeyboardType::isISO(std::optional(41)), true);
    EXPECT_EQ(SystemKeyboardType::isISO(std::optional(42)), std::nullopt);
    EXPECT_EQ(SystemKeyboardType::isISO(std::optional<int>()), std::nullopt);
    // Product first, vendor second, both decimal.
    EXPECT_EQ(SystemKeyboardType::key(ProductID{0x046D, 0xC539}), "50489-1133-0");

    KeyboardTypeEntries record;
    // In decimal, product 0x0042 is 66 and vendor 0x1234 is 4660, which gives the record key
    // 66-4660-0 used below.
    const ProductID product{0x1234, 0x0042};
    EXPECT_EQ(SystemKeyboardType::isISO(product, record), std::nullopt);
    record.store("66-4660-0", 41);
    EXPECT_EQ(SystemKeyboardType::isISO(product, record), true);
    EXPECT_EQ(SystemKeyboardType::isISO(std::optional<ProductID>(), record), std::nullopt);
    // Storing again replaces the code, so the earlier ISO answer is gone and the unknown code 7
    // gives none.
    record.store("66-4660-0", 7);
    EXPECT_EQ(SystemKeyboardType::isISO(product, record), std::nullopt);
    // Storing nullopt leaves the key without a code.
    record.store("66-4660-0", std::nullopt);
    EXPECT_EQ(record.code("66-4660-0"), std::nullopt);
    // The program's own record knows nothing until told.
    EXPECT_EQ(SystemKeyboardType::isISO(product), std::nullopt);
}

TEST(SoftwareKeys, StandardSoftwareKeys) {
    using Lookup = StandardSoftwareKeys::ISOLookup;
    // Changes the kind and keeps the rest of the fake's identity, so the product the lookup
    // receives further down is still the fake's default.
    const auto keyboard = [](auto& device) {
        auto identity = *device->script().identity;
        identity.kind = PeripheralKind::keyboard;
        device->script().identity = identity;
    };
    // Records each product the lookup was asked about. An empty list proves that the answer came
    // from an earlier source.
    std::vector<std::optional<ProductID>> asked;
    const Lookup iso = [&](std::optional<ProductID> p) {
        asked.push_back(p);
        return std::optional(true);
    };

    // A mouse gives no drawing; so does a keyboard that cannot be identified, without error.
    auto mouse = std::make_shared<FakeDevice<>>();
    EXPECT_EQ(drawn(StandardSoftwareKeys(mouse, iso).softwareKeys()), std::nullopt);
    auto silent = std::make_shared<FakeDevice<>>();
    // Identification failing is treated as having no keyboard, so the caller gets an empty success
    // and not the timeout.
    silent->script().identity = fail(E::timeout);
    EXPECT_EQ(drawn(StandardSoftwareKeys(silent, iso).softwareKeys()), std::nullopt);
    EXPECT_TRUE(asked.empty());

    // A keyboard's own distribution comes first; the lookup answers when it says nothing.
    auto declaring = std::make_shared<FakeDevice<KeyboardDistributionDevice>>();
    keyboard(declaring);
    // The device says false while the lookup would say true, so the drawing reveals which of the
    // two was used.
    declaring->script().declaredISO = std::optional(false);
    EXPECT_EQ(drawn(StandardSoftwareKeys(declaring, iso).softwareKeys()),
              StandardKeyboard::undeclared(false));
    EXPECT_TRUE(asked.empty());
    // A failed distribution query is not passed on: it counts as saying nothing, and the lookup is
    // asked once, with the product from the identity.
    declaring->script().declaredISO = fail(E::busy);
    EXPECT_EQ(drawn(StandardSoftwareKeys(declaring, iso).softwareKeys()),
              StandardKeyboard::undeclared(true));
    EXPECT_EQ(asked, (std::vector<std::optional<ProductID>>{ProductID{0x1234, 0x5678}}));
    // When neither the device nor the lookup knows, nullopt reaches undeclared, which has a
    // drawing of its own for that case.
    const Lookup unknown = [](std::optional<ProductID>) { return std::optional<bool>(); };
    declaring->script().declaredISO = std::optional<bool>();
    EXPECT_EQ(drawn(StandardSoftwareKeys(declaring, unknown).softwareKeys()),
              StandardKeyboard::undeclared(std::nullopt));

    // A software-keys device is asked first: its drawing or its failure is the answer.
    auto own = std::make_shared<FakeDevice<SoftwareKeysDevice>>();
    keyboard(own);
    own->script().softwareKeys = std::optional(drawing());
    EXPECT_EQ(drawn(StandardSoftwareKeys(own, iso).softwareKeys()), drawing());
    // Unlike a failed distribution query, this failure ends the search and reaches the caller.
    own->script().softwareKeys = fail(E::transport);
    EXPECT_EQ(StandardSoftwareKeys(own, iso).softwareKeys().error(), E::transport);
    // An empty answer is not a failure: the search moves on to the standard drawing, and the
    // lookup supplies the distribution.
    own->script().softwareKeys = std::optional<KeyboardArrangement>();
    EXPECT_EQ(drawn(StandardSoftwareKeys(own, iso).softwareKeys()),
              StandardKeyboard::undeclared(true));

    own->script().reportLines = {"line"};
    // The wrapper adds software keys but must hand the device's report and identity through
    // unchanged.
    const auto wrapped = softwareKeysDevice(own);
    EXPECT_EQ(wrapped->report(), std::vector<std::string>{"line"});
    EXPECT_EQ(wrapped->identify(), own->script().identity);
}

TEST(SoftwareKeys, SoftwareKeyboard) {
    auto device = std::make_shared<FakeDevice<SoftwareKeysDevice>>();
    device->script().softwareKeys = std::optional(drawing());
    auto store = std::make_shared<MemoryStore>();
    auto assignments = std::make_shared<Assignments>(store, "c0ffee");
    // A device that offers no software keys gives no keyboard, so the result of make has to be
    // tested before use. The dereference below relies on this device offering them.
    EXPECT_FALSE(SoftwareKeyboard::make(std::make_shared<FakeDevice<>>(), assignments));
    auto keyboard = *SoftwareKeyboard::make(device, assignments);

    // A wrong set fails before the device is asked anything.
    EXPECT_EQ(keyboard.inputTable(2).error(), E::invalidValue);
    EXPECT_TRUE(device->script().calls.empty());

    struct Case {
        const char* what;
        InputEntry entry;
        std::optional<E> error;
        std::map<int, InputAction> stored;
    };
    // The cases run in order against one store, and stored is the full content after each step.
    // Reordering them, or removing one, changes what the later ones must expect.
    const Case cases[] = {
        {"a key", {1, key(0x05)}, {}, {{1, key(0x05)}}},
        {"a media key",
         {2, InputAction::media(0xE9)},
         {},
         {{1, key(0x05)}, {2, InputAction::media(0xE9)}}},
        {"back to its own action removes it", {1, key(0x04)}, {}, {{2, InputAction::media(0xE9)}}},
        {"the current action writes nothing",
         {2, InputAction::media(0xE9)},
         {},
         {{2, InputAction::media(0xE9)}}},
        {"a locked key", {3, key(0x05)}, E::invalidValue, {{2, InputAction::media(0xE9)}}},
        {"modifiers cannot be remapped",
         {1, InputAction::key(2, 0x05)},
         E::invalidValue,
         {{2, InputAction::media(0xE9)}}},
        {"media not offered",
         {1, InputAction::media(0xB7)},
         E::invalidValue,
         {{2, InputAction::media(0xE9)}}},
        {"unknown slot", {9, key(0x05)}, E::invalidValue, {{2, InputAction::media(0xE9)}}},
    };
    for (const auto& c : cases) {
        const Status result = keyboard.setInput(c.entry, 1);
        if (c.error)
            EXPECT_EQ(result.error(), *c.error) << c.what;
        else
            EXPECT_TRUE(result.has_value()) << c.what;
        // Compared after failures too, since a rejected entry must leave the earlier assignments
        // as they were.
        EXPECT_EQ(assignments->assigned(), c.stored) << c.what;
    }
    // Entries follow slot order, so index 1 is slot 2. Its assignment shows in the table, not its
    // printed Space.
    EXPECT_EQ(keyboard.inputTable(1)->entries[1], (InputEntry{2, InputAction::media(0xE9)}));
    EXPECT_EQ(keyboard.setInput({1, key(0x05)}, 2).error(), E::invalidValue);

    // The default batch write works on it unchanged.
    const auto result = keyboard.setInputs({{1, key(0x06)}, {3, key(0x07)}, {5, key(0x08)}}, 1);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->applied, (std::vector<InputEntry>{{1, key(0x06)}, {5, key(0x08)}}));
    EXPECT_EQ(result->rejected, std::vector{3});

    device->script().softwareKeys = std::optional<KeyboardArrangement>();
    // Without a drawing the layout is an empty success, whereas reading the table or writing an
    // input is notSupported, as there are no slots to work on.
    EXPECT_EQ(keyboard.inputLayout().value(), std::nullopt);
    EXPECT_EQ(keyboard.inputTable(1).error(), E::notSupported);
    EXPECT_EQ(keyboard.setInput({1, key(0x05)}, 1).error(), E::notSupported);
    device->script().softwareKeys = fail(E::asleep);
    EXPECT_EQ(keyboard.inputLayout().error(), E::asleep);
}

TEST(SoftwareKeys, StoredAssignments) {
    auto store = std::make_shared<MemoryStore>();
    Assignments one(store, "one"), two(store, "two");
    EXPECT_TRUE(one.assigned().empty());

    one.assign(InputAction::media(0xE9), 12);
    // The text maps connection to slot to a pair: 0 for a key or 1 for media, then the usage in
    // decimal, so 0xE9 is stored as 233.
    EXPECT_EQ(store->defaults.at("software.keys"), R"({"one":{"12":[1,233]}})");
    two.assign(key(0x04), 3);
    two.assign(InputAction::key(1, 0x05), 4);  // cannot be stored: nothing to remove
    EXPECT_EQ(store->defaults.at("software.keys"), R"({"one":{"12":[1,233]},"two":{"3":[0,4]}})");
    // The third request comes from the assignment that could not be stored: remapping is requested
    // even when the text stays the same.
    EXPECT_EQ(store->remapped, (std::vector<std::string>{"one", "two", "two"}));
    EXPECT_EQ(two.assigned(), (std::map<int, InputAction>{{3, key(0x04)}}));
    // The last slot of a keyboard takes the keyboard with it.
    one.assign(std::nullopt, 12);
    EXPECT_EQ(store->defaults.at("software.keys"), R"({"two":{"3":[0,4]}})");

    // Pairs of no known form are left out when read and kept until their slot is assigned.
    store->defaults["software.keys"] =
        R"({"two":{"1":[0,256],"2":[1,65536],"3":[2,4],"4":[0],"5":[0,4,1],"6":[-1,3],"7":[0,255],"8":[1,65535]}})";
    // Slots 7 and 8 hold the largest usages that fit, 255 in 8 bits and 65535 in 16. One more is
    // refused rather than cut down, since 256 would otherwise turn into key 0.
    EXPECT_EQ(two.assigned(),
              (std::map<int, InputAction>{{7, key(0xFF)}, {8, InputAction::media(0xFFFF)}}));
    two.assign(std::nullopt, 7);
    EXPECT_EQ(
        store->defaults.at("software.keys"),
        R"({"two":{"1":[0,256],"2":[1,65536],"3":[2,4],"4":[0],"5":[0,4,1],"6":[-1,3],"8":[1,65535]}})");

    // Data that is no JSON object holds no assignments; there is nothing in it to keep.
    for (const char* bad :
         {"not json", "[]", "", R"({"two":{"1":[0,4]})", R"({"two":{"1":[0,4]}} x)"}) {
        // The whole text has to parse. A missing closing brace or trailing characters make even a
        // well-formed pair inside it unreadable.
        store->defaults["software.keys"] = bad;
        EXPECT_TRUE(two.assigned().empty()) << bad;
    }
    // The last bad text is still in the store here. The assignment replaces it entirely, with 0x29
    // written as 41.
    two.assign(key(0x29), 1);
    EXPECT_EQ(store->defaults.at("software.keys"), R"({"two":{"1":[0,41]}})");

    EXPECT_EQ(Assignments::code(InputAction::named(KeyFunction::fn)), std::nullopt);
    EXPECT_EQ(Assignments::action({1, 0xCD}), InputAction::media(0xCD));
}

// One malformed part of one keyboard's entry costs only that part: the valid pairs of both
// keyboards are read, and an assignment to the other keyboard writes the entry back unchanged.
TEST(SoftwareKeys, MalformedPartsStayWithTheirKeyboard) {
    struct Case {
        const char* what;
        const char* one;  // keyboard "one"'s entry as stored, beside a valid "two"
        std::map<int, InputAction> assigned;
    };
    const std::map<int, InputAction> a{{1, key(0x04)}};
    const Case cases[] = {
        {"a float", R"({"1":[0,4],"2":[0,4.0]})", a},
        {"an exponent", R"({"2":[0,4e0],"1":[0,4]})", a},
        {"a string", R"({"1":[0,4],"2":[0,"4"]})", a},
        {"a boolean", R"({"1":[0,4],"2":[true,4]})", a},
        {"beyond 64 bits", R"({"1":[0,4],"2":[0,18446744073709551615]})", a},
        {"a slot that is no number", R"({"x":[0,5],"1":[0,4]})", a},
        {"a slot with a space", R"({"1":[0,4],"2 ":[0,5]})", a},
        {"an empty slot", R"({"":[0,5],"1":[0,4]})", a},
        {"a pair of three", R"({"1":[0,4],"2":[0,5,1]})", a},
        {"a pair that is no list", R"({"1":[0,4],"2":5,"3":null,"4":{"0":1}})", a},
        {"space and escapes", "{ \"\\u0031\" :\t[ 0 , 4 ] ,\n\"2\":[0,4.5] }", a},
        {"an entry that is no object", R"([[0,4]])", {}},
    };
    for (const auto& c : cases) {
        auto store = std::make_shared<MemoryStore>();
        Assignments one(store, "one"), two(store, "two");
        const std::string stored = std::string(R"({"one":)") + c.one + R"(,"two":{"3":[1,233]}})";
        store->defaults["software.keys"] = stored;
        EXPECT_EQ(one.assigned(), c.assigned) << c.what;
        EXPECT_EQ(two.assigned(), (std::map<int, InputAction>{{3, InputAction::media(0xE9)}}))
            << c.what;
        // decode returns the raw pairs by connection and slot, before they become actions.
        EXPECT_EQ(Assignments::decode(stored).at("two"),
                  (std::map<int, Assignments::Pair>{{3, {1, 233}}}))
            << c.what;

        // The comparison is on text, so writing the entry back with other spacing, number forms or
        // escapes would fail here.
        two.assign(key(0x05), 4);
        EXPECT_EQ(store->defaults.at("software.keys"),
                  std::string(R"({"one":)") + c.one + R"(,"two":{"3":[1,233],"4":[0,5]}})")
            << c.what;
        // Removing both pairs takes the name "two" and the comma before it away, leaving valid
        // JSON with the first entry untouched.
        two.assign(std::nullopt, 3);
        two.assign(std::nullopt, 4);
        EXPECT_EQ(store->defaults.at("software.keys"), std::string(R"({"one":)") + c.one + "}")
            << c.what;
    }
    // Where a name repeats, the last one counts, even when it is malformed.
    EXPECT_EQ(Assignments::decode(
                  R"({"one":{"1":[0,4]},"two":{"1":[0,4],"01":"x","2":[0,5],"2":[0,6]},"one":5})"),
              (Assignments::Table{{"one", {}}, {"two", {{2, {0, 6}}}}}));
}

// An assignment changes only its own slot: the keyboard's malformed parts stay where they are,
// and every spelling of the slot gives way to the new pair.
TEST(SoftwareKeys, AssignmentKeepsItsKeyboardsOtherParts) {
    // The uneven spaces and the 4.0 would not survive being parsed and written again, so they show
    // that the other entry is copied as text.
    const std::string other = R"("zero" : {"1": [0, 4.0]})";
    const std::string stored =
        "{" + other + R"(,"one":{"x":[0,5],"01":[0,4],"2":[0,"4"],"1":[0,6],"3":[2,4]}})";
    // Slot 1 is spelled both "01" and "1". The new pair goes where the last spelling stood and the
    // first is removed.
    EXPECT_EQ(Assignments::edited(stored, "one", 1, Assignments::Pair{1, 205}),
              "{" + other + R"(,"one":{"x":[0,5],"2":[0,"4"],"1":[1,205],"3":[2,4]}})");
    EXPECT_EQ(Assignments::edited(stored, "one", 1, std::nullopt),
              "{" + other + R"(,"one":{"x":[0,5],"2":[0,"4"],"3":[2,4]}})");
    // A slot not yet present is appended after the existing parts, and both spellings of slot 1
    // stay, because slot 7 is the one being assigned.
    EXPECT_EQ(Assignments::edited(stored, "one", 7, Assignments::Pair{0, 7}),
              "{" + other +
                  R"(,"one":{"x":[0,5],"01":[0,4],"2":[0,"4"],"1":[0,6],"3":[2,4],"7":[0,7]}})");
    // A keyboard whose entry is no object, or named twice, is written once, where it was last.
    EXPECT_EQ(
        Assignments::edited(R"({"one":[1],"two":{},"one":5})", "one", 2, Assignments::Pair{0, 9}),
        R"({"two":{},"one":{"2":[0,9]}})");
    // Only a keyboard with nothing at all left is taken out.
    EXPECT_EQ(Assignments::edited(R"({"one":{"1":[0,4]},"two":{}})", "one", 1, std::nullopt),
              R"({"two":{}})");
    // The unreadable part "x" is enough to keep the entry, although no assignment is left in it.
    EXPECT_EQ(Assignments::edited(R"({"one":{"1":[0,4],"x":1}})", "one", 1, std::nullopt),
              R"({"one":{"x":1}})");
    // Missing data is treated as an empty object, so removing from it gives an empty object and
    // not an absent value.
    EXPECT_EQ(Assignments::edited(std::nullopt, "one", 1, std::nullopt), "{}");
}

// Two keyboards assigning from their own threads at once lose none of each other's changes.
TEST(SoftwareKeys, AssignmentsFromTwoThreads) {
    auto store = std::make_shared<MemoryStore>();
    constexpr int slots = 50;
    // Each thread has its own Assignments, so the store is the one thing they share and its update
    // is what has to keep their edits apart.
    const auto assignAll = [&](const std::string& connection) {
        Assignments keyboard(store, connection);
        for (int slot = 0; slot < slots; ++slot)
            keyboard.assign(key(static_cast<std::uint8_t>(slot)), slot);
    };
    std::thread first(assignAll, "one"), second(assignAll, "two");
    // Both threads use the store and the lambda's captures by reference, so they have to finish
    // before the results are read and the locals go away.
    first.join();
    second.join();
    std::map<int, InputAction> all;
    for (int slot = 0; slot < slots; ++slot)
        all.emplace(slot, key(static_cast<std::uint8_t>(slot)));
    EXPECT_EQ(Assignments(store, "one").assigned(), all);
    EXPECT_EQ(Assignments(store, "two").assigned(), all);
    // One request for each assignment: 50 from each thread, 100 together.
    EXPECT_EQ(store->remapped.size(), 2u * slots);
}

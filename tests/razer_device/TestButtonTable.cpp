/*
 * Builds button tables from unsorted entries, applies changes to them and picks the button id that
 * has to be protected. A table keeps its entries ordered by id, and applying changes returns a new
 * table with the same profile. The protected id comes from the model's primary click if it has
 * one, else from the table.
 */
#include <gtest/gtest.h>

#include "razer_device/ButtonTable.h"
#include "razer_device/ProtectedID.h"
#include "tests/razer_device/MouseActions.h"

using namespace cobaltine;
using namespace cobaltine::razer;
using A = ButtonAction;

namespace {

using cobaltine::razer::testing::left;

std::vector<std::uint8_t> ids(const ButtonTable& table) {
    std::vector<std::uint8_t> result;
    for (const ButtonEntry& entry : table.entries())
        result.push_back(entry.id);
    return result;
}

KnownModel modelWith(std::vector<ModelButton> buttons) {
    KnownModel model;
    model.buttons = std::move(buttons);
    return model;
}

}  // namespace

TEST(ButtonTable, SortsStablyByID) {
    const ButtonTable table(1,
                            {{5, A::dpiUp()}, {2, A::disabled()}, {9, A::fn()}, {2, A::dpiDown()}});
    EXPECT_EQ(table.profile(), 1);
    EXPECT_EQ(ids(table), (std::vector<std::uint8_t>{2, 2, 5, 9}));
    // Equal ids keep their order, and the first of them answers.
    EXPECT_EQ(table.entries()[1].action, A::dpiDown());
    EXPECT_EQ(table.action(2), A::disabled());
    EXPECT_EQ(table.action(9), A::fn());
    EXPECT_EQ(table.action(7), std::nullopt);
}

TEST(ButtonTable, ApplyingChangesOnlyKnownIDsInOrder) {
    const ButtonTable table(3, {{5, A::dpiUp()}, {2, A::disabled()}, {9, A::fn()}});
    // No button has id 7, so the result equals the original and no entry is added.
    EXPECT_EQ(table.applying({{7, left}}), table);

    // The changes run in the given order, so id 5 first becomes a left click and ends as the
    // profile action; id 7 is skipped.
    const ButtonTable changed = table.applying({{5, left}, {7, A::fn()}, {5, A::profile()}});
    EXPECT_EQ(changed.profile(), 3);
    EXPECT_EQ(changed.entries(),
              (std::vector<ButtonEntry>{{2, A::disabled()}, {5, A::profile()}, {9, A::fn()}}));

    // Of two entries with one id only the first takes the change.
    const ButtonTable twice(1, {{4, A::dpiUp()}, {4, A::dpiDown()}});
    EXPECT_EQ(twice.applying({{4, left}}).entries(),
              (std::vector<ButtonEntry>{{4, left}, {4, A::dpiDown()}}));
}

TEST(ButtonTable, ProtectedIDPrefersTheModelThenTheTable) {
    // Ids 4 and 6 both click left, and the lower one is expected.
    const ButtonTable table(1, {{2, A::mouse(MouseFunction::right)}, {4, left}, {6, left}});
    const ModelButton factoryLeft{0x03, ButtonGroup::main, SlotLabel::left, std::nullopt, left};
    const ModelButton factoryRight{0x01, ButtonGroup::main, SlotLabel::right, std::nullopt,
                                   A::mouse(MouseFunction::right)};
    struct Case {
        const char* name;
        std::optional<KnownModel> model;
        ButtonTable table;
        std::optional<std::uint8_t> expected;
    };
    // The right button stands first in the model, so the choice has to go by action and not by
    // position. Id 0x03 is not in the table, which shows that the model's answer is taken without
    // looking there.
    const Case cases[] = {
        {"model's primary click", modelWith({factoryRight, factoryLeft}), table, 0x03},
        {"model without one falls back", modelWith({factoryRight}), table, 4},
        {"no model", std::nullopt, table, 4},
        {"neither", modelWith({factoryRight}), ButtonTable(1, {{2, A::fn()}}), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(protectedID(c.table, c.model), c.expected);
    }
}

/*
 * Checks that the app's state starts with fixed values, keeps the card order under "panel.cards"
 * and tells observers of real changes alone. The tests share a fixture holding one Defaults over a
 * temporary folder: a test writes through it or through an AppState, then calls restart() to
 * rebuild both from what the folder holds. Observers are counted with track(), whose first
 * function reads the watched values and whose second raises a counter.
 */
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/state/AppState.h"
#include "runtime/LogCapture.h"

namespace cobaltine {
namespace {

using C = PanelCard;

class AppStateTest : public ::testing::Test {
  protected:
    Defaults& defaults() {
        if (!defaults_) defaults_ = std::make_unique<Defaults>(folder.path().toStdString());
        return *defaults_;
    }
    // A new state over the defaults as a restart would read them.
    std::unique_ptr<AppState> restart() {
        // Without the reset, defaults() would hand back the existing object and nothing would be
        // read anew. A reference taken from defaults() earlier dangles from here on.
        defaults_.reset();
        return std::make_unique<AppState>(defaults());
    }

    QTemporaryDir folder;
    // Declared after folder, so it is destroyed first, while the directory still exists.
    std::unique_ptr<Defaults> defaults_;
};

TEST_F(AppStateTest, StartsOnTheInputsPageUnpinnedWithTheStoredCardOrder) {
    AppState state(defaults());
    EXPECT_EQ(state.section(), MainSection::device(DeviceSection::inputs));
    EXPECT_FALSE(state.isPinned());
    EXPECT_EQ(state.cards(),
              (std::vector<C>{C::pointer, C::keyboard, C::analog, C::audio, C::lighting, C::wheel,
                              C::sensor, C::receiver, C::power}));
}

TEST_F(AppStateTest, ReadingTheStoredCardOrder) {
    struct Case {
        const char* name;
        nlohmann::json stored;
        std::vector<C> expected;
        // What falls back is logged with the value found.
        std::vector<std::string> logged;
    };
    // Stored cards come first, then the missing ones in the first order: wheel, audio, wheel gives
    // wheel, audio, then pointer, keyboard, analog, lighting, sensor, receiver, power. A repeated
    // or missing card is not logged; an unknown name or a wrong type is.
    const std::vector<Case> cases{
        {"knownAndUnknownNames",
         {"power", "joystick", "pointer"},
         {C::power, C::pointer, C::keyboard, C::analog, C::audio, C::lighting, C::wheel, C::sensor,
          C::receiver},
         {R"("panel.cards" names "joystick", which is no card; it is left out)"}},
        {"aStringInsteadOfAList",
         "power",
         AppState::defaultCards(),
         {R"("panel.cards" holds "power", which is no list of cards; the first order is used)"}},
        {"aListWithANumber",
         {"power", 3},
         AppState::defaultCards(),
         {R"("panel.cards" holds ["power",3], which is no list of cards; the first order is used)"}},
        {"aCardTwiceKeepsTheFirst",
         {"wheel", "audio", "wheel"},
         {C::wheel, C::audio, C::pointer, C::keyboard, C::analog, C::lighting, C::sensor,
          C::receiver, C::power},
         {}},
        {"anOlderListWithoutNewerCards",
         {"receiver", "pointer"},
         {C::receiver, C::pointer, C::keyboard, C::analog, C::audio, C::lighting, C::wheel,
          C::sensor, C::power},
         {}},
    };
    for (const auto& c : cases) {
        defaults().setData("panel.cards", c.stored);
        // Capture starts after the write, so the messages compared are those logged from restart()
        // onwards.
        const LogCapture log;
        EXPECT_EQ(restart()->cards(), c.expected) << c.name;
        EXPECT_EQ(log.messages("defaults"), c.logged) << c.name;
    }
}

TEST_F(AppStateTest, TheCardOrderIsWrittenOnEveryAssignmentAndSurvivesARestart) {
    AppState state(defaults());
    std::vector<C> order{C::audio, C::pointer, C::keyboard, C::analog, C::lighting,
                         C::wheel, C::sensor,  C::receiver, C::power};
    state.setCards(order);
    EXPECT_EQ(defaults().data("panel.cards"),
              nlohmann::json({"audio", "pointer", "keyboard", "analog", "lighting", "wheel",
                              "sensor", "receiver", "power"}));
    // With the key removed, its presence further down can come only from the second setCards,
    // which shows that an equal order is still written.
    defaults().remove("panel.cards");
    int renders = 0;
    Tracking tracking = track([&] { (void)state.cards(); }, [&] { ++renders; });
    state.setCards(order);  // the same order: written again, nobody re-renders
    EXPECT_EQ(renders, 0);
    EXPECT_TRUE(defaults().data("panel.cards").has_value());
    EXPECT_EQ(restart()->cards(), order);
}

TEST_F(AppStateTest, ObserversHearOnlyOfRealChanges) {
    AppState state(defaults());
    int renders = 0;
    auto watch = [&] {
        return track(
            [&] {
                (void)state.section();
                (void)state.isPinned();
            },
            [&] { ++renders; });
    };
    Tracking tracking = watch();
    state.setSection(MainSection::device(DeviceSection::inputs));
    state.setPinned(false);
    EXPECT_EQ(renders, 0);
    state.setSection(MainSection::device(DeviceSection::pointer));
    EXPECT_EQ(renders, 1);
    // Watching starts anew before each further change, so that the change meets a fresh
    // registration reading both values.
    tracking = watch();
    state.setPinned(true);
    EXPECT_EQ(renders, 2);
    tracking = watch();
    // Having no section is a value too: going to it from the pointer page counts as a change.
    state.setSection(std::nullopt);
    EXPECT_EQ(renders, 3);
}

}  // namespace
}  // namespace cobaltine

/*
 * Checks when a `RenderPass` calls its render function: once while it is constructed, then once
 * per executor turn after something it read has changed. The tests change observed values, run the
 * manual executor until it is idle and compare a render counter. Because nothing runs until the
 * executor is told to, a test can look at the moment between a change and its render.
 */
#include <memory>

#include <gtest/gtest.h>

#include "app/localization/Tr.h"
#include "app/state/AppState.h"
#include "app/view/RenderPass.h"
#include "store/Observation.h"
#include "tests/store/StoreFixture.h"
#include "tests/support/ManualExecutor.h"

namespace cobaltine {
namespace {

// A small observed model, as the store and the application state are.
struct Model {
    // The registrar comes first because members are initialised in declaration order and both
    // values take it in their initialisers.
    ObservationRegistrar registrar;
    Observed<int> count{registrar, 0};
    Observed<int> other{registrar, 0};
};

TEST(RenderPass, RendersAtOnceThenOnceOnTheNextTurnForManyChanges) {
    ManualExecutor executor;
    Model model;
    int renders = 0;
    int seen = -1;
    RenderPass pass(executor, [&] {
        ++renders;
        seen = model.count.get();
    });
    EXPECT_EQ(renders, 1);
    model.count.set(1);
    model.count.set(2);
    model.count.set(3);
    EXPECT_EQ(renders, 1);  // not inside the change
    executor.runUntilIdle();
    EXPECT_EQ(renders, 2);
    EXPECT_EQ(seen, 3);
    // A further idle run without a change must not render again.
    executor.runUntilIdle();
    EXPECT_EQ(renders, 2);
}

TEST(RenderPass, TracksAgainAfterEachRenderAndOnlyWhatItRead) {
    ManualExecutor executor;
    Model model;
    int renders = 0;
    RenderPass pass(executor, [&] {
        ++renders;
        (void)model.count.get();
    });
    // The counter is one ahead of the round because of the first render: after round 3 it is 4 and
    // the count is 30.
    for (int round = 1; round <= 3; ++round) {
        model.count.set(round * 10);
        executor.runUntilIdle();
        EXPECT_EQ(renders, round + 1);
    }
    model.other.set(5);   // never read by the render
    model.count.set(30);  // equal: no change
    executor.runUntilIdle();
    EXPECT_EQ(renders, 4);
}

TEST(RenderPass, OnePassReadsTheStoreTheLanguageAndTheApplicationState) {
    testing::StoreFixture fixture;
    AppState state(*fixture.defaults);
    Language language(*fixture.defaults,
                      {.uiLanguages = {"en"}, .systemLocale = QLocale(QLocale::English)});
    // `tr` reads the shared language, so this one is installed for the test and the previous one
    // is put back at the end.
    Language* previous = Language::setShared(&language);
    int renders = 0;
    QString title;
    RenderPass pass(fixture.executor, [&] {
        ++renders;
        (void)fixture.store->selection();
        (void)state.isPinned();
        title = tr("menu.quit");
    });
    // Three changes from three different sources before one idle run give one render, from 1 to 2.
    fixture.store->setSelection("hid.20");
    state.setPinned(true);
    language.setCode("de");
    fixture.executor.runUntilIdle();
    EXPECT_EQ(renders, 2);
    EXPECT_EQ(title, "Cobaltine beenden");
    // Now each change gets its own idle run, so the counter goes from 2 to 5. That proves all
    // three sources are still tracked after a render.
    for (auto change : std::vector<std::function<void()>>{
             [&] { fixture.store->setSelection(std::nullopt); }, [&] { state.setPinned(false); },
             [&] { language.setCode("it"); }}) {
        change();
        fixture.executor.runUntilIdle();
    }
    EXPECT_EQ(renders, 5);
    EXPECT_EQ(title, "Esci da Cobaltine");
    Language::setShared(previous);
}

TEST(RenderPass, NothingRendersAfterThePassIsGone) {
    ManualExecutor executor;
    Model model;
    int renders = 0;
    auto pass = std::make_unique<RenderPass>(executor, [&] {
        ++renders;
        (void)model.count.get();
    });
    model.count.set(1);  // a render is scheduled
    // The pass is destroyed between the scheduling of a render and its turn. The queued work must
    // then not call the render function, and later changes must not schedule it.
    pass.reset();
    executor.runUntilIdle();
    model.count.set(2);
    executor.runUntilIdle();
    EXPECT_EQ(renders, 1);
}

}  // namespace
}  // namespace cobaltine

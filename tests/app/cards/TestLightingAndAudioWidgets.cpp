// Widget tests of the lighting editor and the audio card, on the offscreen platform; texts are
// the English table's.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "app/cards/AdjustableRow.h"
#include "app/cards/AudioCard.h"
#include "app/cards/DraftSlider.h"
#include "app/cards/LightingEditor.h"
#include "app/kit/Dropdown.h"
#include "app/kit/KitLabel.h"
#include "app/kit/SegmentButton.h"
#include "app/kit/Segmented.h"
#include "tests/app/kit/KeyTexts.h"

namespace cobaltine {
namespace {

// The widgets of one type under `root`, found by their C++ type (the kit's templates carry no
// meta-object of their own).
template <class T>
std::vector<T*> widgetsOf(QWidget* root) {
    // The search covers the whole tree below root, not just direct children. isVisibleTo asks
    // whether a widget would show if root were shown, so controls hidden for the current effect
    // are skipped and the result does not depend on the window itself being on screen.
    std::vector<T*> found;
    for (auto* child : root->findChildren<QWidget*>())
        if (auto* widget = dynamic_cast<T*>(child); widget != nullptr && widget->isVisibleTo(root))
            found.push_back(widget);
    return found;
}

const LightZone logoZone{1, LightZone::Place::logo};
const LightZone wheelZone{2, LightZone::Place::wheel};

// Both zones get the same options, so the view of all zones can offer them together. Brightness
// belongs to the lighting as a whole and the zones have none of their own, which is why the editor
// ends up with a single brightness row. The effects are keyed by zone number: 1 is the logo, 2 the
// wheel.
LightingEditor::Values lightingValues() {
    std::vector<EffectSpeed> speeds;
    for (int i = 1; i <= 5; ++i)
        speeds.push_back(EffectSpeed::numbered(i));
    const std::vector<EffectOption> options{
        {LightEffect::Kind::fixed,
         {EffectPalette::colors(1)},
         {},
         std::nullopt,
         EffectPace::speed,
         false,
         false},
        {LightEffect::Kind::wave,
         {EffectPalette::random},
         speeds,
         2,
         EffectPace::speed,
         true,
         false},
    };
    // With a step of 10 the highest allowed value is 250, since 255 is off the grid. The drag test
    // depends on this gap.
    const Adjustable brightness(100, ClosedRange{0, 255}, 10, Adjustable::Unit::level);
    LightingState lighting({LightingState::Zone(logoZone, std::nullopt, std::nullopt, options),
                            LightingState::Zone(wheelZone, std::nullopt, std::nullopt, options)},
                           brightness, true);
    lighting.idle =
        LightIdle(Adjustable(0, std::vector{0, 60, 300}, Adjustable::Unit::seconds), 0,
                  LightEffect::Kind::off, {LightEffect::Kind::off, LightEffect::Kind::fixed});
    return {lighting,
            {{1, LightEffect(LightEffect::Kind::wave, {}, 1)},
             {2, LightEffect(LightEffect::Kind::fixed, {{255, 0, 0}})}},
            {}};
}

// Moving the handle changes only the text; the write comes on release. The start value 100 of 255
// shows as 39%, and the far end shows 98% rather than 100% because the value there is brought down
// to 250.
TEST(LightingEditorWidget, ABrightnessDragToTheEndWritesOneAllowedValue) {
    std::vector<StoreAction> actions;
    // The vector is declared before the editor that records into it, so it is destroyed after the
    // editor.
    LightingEditor editor(lightingValues(), recording(actions));
    editor.resize(420, 520);
    editor.show();
    QApplication::processEvents();

    ASSERT_EQ(editor.brightness().size(), 1U);
    auto* slider = editor.brightness()[0].slider;
    EXPECT_EQ(editor.brightness()[0].percent->text(), "39%");
    // Marking the slider as down imitates a held mouse button, so the position change that follows
    // counts as part of a drag.
    slider->setSliderDown(true);
    slider->setSliderPosition(slider->maximum());
    EXPECT_EQ(editor.brightness()[0].percent->text(), "98%");
    EXPECT_TRUE(actions.empty());
    // A redraw while dragging leaves the handle and the text where the drag has them.
    editor.update(lightingValues());
    EXPECT_EQ(editor.brightness()[0].slider->sliderPosition(), slider->maximum());
    EXPECT_EQ(editor.brightness()[0].percent->text(), "98%");
    // Letting go is what commits, and it gives exactly one action. With no zone selected, that
    // action names both zones.
    editor.brightness()[0].slider->setSliderDown(false);
    EXPECT_EQ(actions,
              (std::vector<StoreAction>{StoreAction::SetBrightness{250, {logoZone, wheelZone}}}));
}

TEST(LightingEditorWidget, ZoneSelectorAndNumberedSpeeds) {
    std::vector<StoreAction> actions;
    LightingEditor editor(lightingValues(), recording(actions));
    editor.resize(420, 520);
    editor.show();
    QApplication::processEvents();
    const auto dropdowns = widgetsOf<Dropdown<int>>(editor.effectGroup());
    ASSERT_EQ(dropdowns.size(), 1U);  // numbered speeds sit on the effect row
    auto* speeds = dropdowns[0];
    EXPECT_EQ(speeds->count(), 5);
    // The effect stores a position in the speed list, counted from zero: its speed 1 is the second
    // entry, which reads "2". Activating 4 below therefore picks the fifth speed.
    EXPECT_EQ(speeds->currentText(), "2");
    speeds->activated(4);
    EXPECT_EQ(actions.back(),
              StoreAction(StoreAction::SetEffect{LightEffect(LightEffect::Kind::wave, {}, 4),
                                                 {logoZone, wheelZone}}));

    // The segments are all zones, logo and wheel, in that order, so index 2 is the wheel. The cast
    // needs the exact template type, and the null check guards the calls that follow.
    auto* selector = dynamic_cast<Segmented<std::optional<LightZone>>*>(editor.selector());
    ASSERT_NE(selector, nullptr);
    ASSERT_EQ(selector->count(), 3);
    selector->segment(2)->click();  // the wheelZone
    EXPECT_EQ(editor.selection(), wheelZone);
    // The wheelZone shows its fixed red effect: one colour row, written to the wheelZone alone.
    QApplication::processEvents();
    EXPECT_TRUE(widgetsOf<Segmented<int>>(editor.effectGroup()).empty());  // no direction
    EXPECT_TRUE(widgetsOf<Dropdown<int>>(editor.effectGroup()).empty());
}

// A name with a limit of 0 cannot be edited, so the card has a label and no field. The markup has
// to stay as typed, because a Qt label left to detect the format itself may render such text as
// rich text.
TEST(AudioCardWidget, AReadOnlyNameIsShownLiterally) {
    const std::string markup = "<b>Kraken</b> <img src=\"/etc/passwd\">";
    std::vector<StoreAction> actions;
    AudioCard card({std::nullopt, EditableName(markup, 0), {}}, {}, recording(actions));
    card.show();
    ASSERT_NE(card.nameText(), nullptr);
    EXPECT_EQ(card.nameField(), nullptr);
    EXPECT_EQ(card.nameText()->text(), QString::fromStdString(markup));
}

TEST(AudioCardWidget, TheNameFieldFollowsTheDeviceNameAndWritesOnReturn) {
    std::vector<StoreAction> actions;
    // Noise cancelling lists its labels by value as off, high, wind, adaptive, an order that
    // differs from the one the card shows. There is no entry for voice prompts, though the card is
    // asked for that row below.
    const AudioState audio(
        {{AudioSetting::noiseCancelling,
          Adjustable(0, std::vector{0, 1, 2, 3}, Adjustable::Unit::level)},
         {AudioSetting::promptLanguage, Adjustable(0, std::vector{0, 1}, Adjustable::Unit::level)}},
        {{AudioSetting::noiseCancelling,
          {{0, ChoiceLabel::level(NamedLevel::off)},
           {1, ChoiceLabel::level(NamedLevel::high)},
           {2, ChoiceLabel::level(NamedLevel::wind)},
           {3, ChoiceLabel::level(NamedLevel::adaptive)}}},
         {AudioSetting::promptLanguage,
          {{0, ChoiceLabel::language("de")}, {1, ChoiceLabel::language("en")}}}});
    AudioCard card(
        {audio, EditableName("Old", 4), {}},
        {AudioSetting::noiseCancelling, AudioSetting::voicePrompts, AudioSetting::promptLanguage},
        recording(actions));
    card.resize(420, 260);
    card.show();
    QApplication::processEvents();
    // Voice prompts were requested, but the audio state has no such setting, so the row is left
    // out and the other two keep the requested order.
    EXPECT_EQ(card.rows(),
              (std::vector{AudioSetting::noiseCancelling, AudioSetting::promptLanguage}));
    ASSERT_EQ(card.settingRows().size(), 2U);
    std::vector<int> order;
    for (const auto& [value, text] : card.settingRows()[0]->model().options)
        order.push_back(value);
    EXPECT_EQ(order, (std::vector{0, 1, 3, 2}));  // off, high, adaptive, wind
    // The language code "de" is turned into its name in the interface language, here English.
    EXPECT_EQ(card.settingRows()[1]->model().options.at(0).second,
              (CardText{CardText::Kind::plain, "German", std::nullopt}));

    QLineEdit* field = card.nameField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "Old");
    EXPECT_EQ(field->width(), AudioCard::nameFieldWidth);
    field->setText("  Caf\u00e9s  ");
    card.update({audio, EditableName("Old", 4), {}});  // same name: the typed text stays
    EXPECT_EQ(field->text(), "  Caf\u00e9s  ");
    // sendEvent delivers the key press before it returns, so the result can be checked at once
    // without running the event loop.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(field, &enter);
    // The spaces are trimmed first, then the name is cut to 4 bytes of UTF-8. "Caf" takes 3 bytes
    // and the accented letter needs 2 more, so it is dropped whole instead of being split. The
    // field shows the same text that is written.
    EXPECT_EQ(field->text(), "Caf");
    EXPECT_EQ(actions, (std::vector<StoreAction>{StoreAction::SetDeviceName{"Caf"}}));

    field->setText("typing");
    card.update({audio, EditableName("New", 4), {}});  // a new name replaces the typed text
    EXPECT_EQ(card.nameField()->text(), "New");
}

}  // namespace
}  // namespace cobaltine

// The selection card and its action editor as widgets over a real editing model: a picked row
// records exactly one pending edit, a disabled editor records nothing, headings and rows the
// layout does not offer cannot be picked, a system action waits for its confirmation, and the
// held DPI's field and stepper snap what they put.
#include <QAbstractButton>
#include <QStandardItemModel>

#include <gtest/gtest.h>

#include "app/editor/SelectionCard.h"
#include "app/localization/Tr.h"
#include "peripherals/input/SystemControl.h"
#include "tests/app/inputs/InputsModelFixture.h"

namespace cobaltine {
namespace {

using Option = ActionEditorModel::Option;

InputLayout cardLayout(std::optional<Adjustable> heldDPI = Adjustable(800, ClosedRange{100, 1050},
                                                                      100,
                                                                      Adjustable::Unit::level)) {
    auto fields = editedLayout().fields();
    fields.locked = {1};
    fields.editable.insert(InputAction::Kind::systemControl);
    fields.editable.insert(InputAction::Kind::dpiHeld);
    fields.choices.push_back(InputAction::systemControl(SystemControl::powerDown));
    fields.heldDPI = std::move(heldDPI);
    return InputLayout(fields);
}

class SelectionCardTest : public InputsModelFixture {
  protected:
    SelectionCardTest() {
        store->device = editedDevice(cardLayout());
        model = makeModel(cardLayout());
        store->table = editedTable();
        EXPECT_TRUE(run(model->load(1)));
        extra = new QWidget();
        card = std::make_unique<SelectionCard>(
            executor, model, "buttons.identify.hint", "buttons.skippedProtected",
            [](const InputEntry& entry) {
                // A name that follows the action, as a key's legend does.
                return QString("Button %1 (%2)").arg(entry.slot).arg(int(entry.action.kind()));
            },
            extra);
        card->show();
    }
    // Selects one slot and lets the card render it.
    ActionEditor* select(int slot) {
        model->setSelected({slot});
        executor.runUntilIdle();
        return card->editor();
    }
    static int rowOf(ActionEditor* editor, const InputAction& action) {
        return editor->indexOf(Option::action(action));
    }

    std::shared_ptr<InputsModel> model;
    QWidget* extra = nullptr;
    std::unique_ptr<SelectionCard> card;
};

TEST_F(SelectionCardTest, PickingARowRecordsExactlyOnePendingEdit) {
    EXPECT_EQ(card->editor(), nullptr);
    EXPECT_EQ(card->footnote()->text(), tr("buttons.skippedProtected"));
    EXPECT_TRUE(extra->isVisibleTo(card.get()));
    auto* editor = select(2);
    ASSERT_NE(editor, nullptr);
    QComboBox* picker = editor->picker();
    EXPECT_EQ(editor->optionAt(picker->currentIndex()),
              Option::action(InputAction::mouse(MouseButton::right)));
    const int row = rowOf(editor, InputAction::device(DeviceAction::dpiUp));
    ASSERT_GE(row, 0);
    Q_EMIT picker->activated(row);
    EXPECT_EQ(model->pending(),
              (std::map<int, InputAction>{{2, InputAction::device(DeviceAction::dpiUp)}}));
    executor.runUntilIdle();
    EXPECT_EQ(card->editor(), editor);  // the same slot keeps its editor
    EXPECT_EQ(editor->optionAt(editor->picker()->currentIndex()),
              Option::action(InputAction::device(DeviceAction::dpiUp)));

    // Headings cannot be picked; nor can rows the layout does not offer.
    auto* items = static_cast<QStandardItemModel*>(editor->picker()->model());
    EXPECT_EQ(items->item(0)->flags(), Qt::NoItemFlags);
    EXPECT_EQ(editor->optionAt(0), std::nullopt);
    const int unoffered = rowOf(editor, InputAction::scroll(ScrollDirection::up));
    ASSERT_GE(unoffered, 0);
    EXPECT_FALSE(items->item(unoffered)->flags() & Qt::ItemIsEnabled);

    // Another slot: a fresh editor.
    auto* other = select(3);
    EXPECT_NE(other, nullptr);
    EXPECT_EQ(other->slot(), 3);
}

TEST_F(SelectionCardTest, TheHeadingFollowsAPickedAction) {
    auto* editor = select(2);
    ASSERT_NE(editor, nullptr);
    const auto named = [](InputAction::Kind kind) {
        return QString("Button 2 (%1)").arg(int(kind));
    };
    EXPECT_EQ(editor->heading()->text(), named(InputAction::Kind::mouse));
    Q_EMIT editor->picker()->activated(rowOf(editor, InputAction::device(DeviceAction::dpiUp)));
    executor.runUntilIdle();
    EXPECT_EQ(card->editor(), editor);
    EXPECT_EQ(editor->heading()->text(), named(InputAction::Kind::device));
    EXPECT_EQ(editor->picker()->accessibleName(), named(InputAction::Kind::device));
}

TEST_F(SelectionCardTest, ADisabledEditorRecordsNothingAndTheFootnoteSaysWhy) {
    store->device->findings->verdicts[Stored::inputs.name()] = Finding::rejected;
    model->setMessage("rerender");  // the lock is read anew at the next render
    auto* editor = select(2);
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->isEnabled());
    EXPECT_FALSE(extra->isVisibleTo(card.get()));
    EXPECT_EQ(card->footnote()->text(), tr("lock.rejected"));
    Q_EMIT editor->picker()->activated(rowOf(editor, InputAction::disabled()));
    EXPECT_TRUE(model->pending().empty());
}

TEST_F(SelectionCardTest, TheCountTheHintAndAProtectedSlot) {
    model->setSelected({2, 3});
    executor.runUntilIdle();
    EXPECT_EQ(card->editor(), nullptr);
    EXPECT_TRUE(card->selectionText()->isVisibleTo(card.get()));
    EXPECT_EQ(card->selectionText()->text(), tr("keys.selected", 2));

    auto* locked = select(1);
    ASSERT_NE(locked, nullptr);
    EXPECT_TRUE(locked->protectedTitle()->isVisibleTo(locked));
    EXPECT_FALSE(locked->picker()->isVisibleTo(locked));
    EXPECT_EQ(locked->keystroke(), nullptr);
}

TEST_F(SelectionCardTest, ASystemActionIsAssignedOnlyOnceConfirmed) {
    auto* editor = select(2);
    const InputAction powerDown = InputAction::systemControl(SystemControl::powerDown);
    for (const bool assigns : {false, true}) {
        Q_EMIT editor->picker()->activated(rowOf(editor, powerDown));
        EXPECT_TRUE(model->pending().empty());
        QMessageBox* box = editor->confirmation();
        ASSERT_NE(box, nullptr);
        // The picker still shows the old action while the question waits.
        EXPECT_EQ(editor->optionAt(editor->picker()->currentIndex()),
                  Option::action(InputAction::mouse(MouseButton::right)));
        const QString wanted = assigns ? tr("buttons.confirmSystem.assign") : tr("updates.cancel");
        QAbstractButton* button = nullptr;
        for (QAbstractButton* b : box->buttons())
            if (b->text() == wanted) button = b;
        ASSERT_NE(button, nullptr);
        button->click();
        EXPECT_EQ(editor->model().confirming(), std::nullopt);
    }
    EXPECT_EQ(model->pending(), (std::map<int, InputAction>{{2, powerDown}}));
}

TEST_F(SelectionCardTest, TheHeldDPIFieldAndStepperPutSnappedValues) {
    model->set(2, InputAction::dpiHeld(400));
    auto* editor = select(2);
    ASSERT_NE(editor->dpiField(), nullptr);
    EXPECT_EQ(editor->dpiField()->text(), "400");
    // Above the range: the upper bound itself, though it is off the step grid.
    editor->dpiField()->setText("5000");
    Q_EMIT editor->dpiField()->editingFinished();
    EXPECT_EQ(model->pending().at(2), InputAction::dpiHeld(1050));
    executor.runUntilIdle();
    ASSERT_NE(editor->dpiStepper(), nullptr);
    EXPECT_FALSE(editor->dpiStepper()->upButton()->isEnabled());  // at the upper bound
    // A step down from there lands halfway between two steps: the higher one.
    editor->dpiStepper()->downButton()->click();
    EXPECT_EQ(model->pending().at(2), InputAction::dpiHeld(1000));
}

}  // namespace
}  // namespace cobaltine

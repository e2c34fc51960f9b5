/*
 * Feeds text full of markup to tooltips and widgets and checks that it appears character by
 * character. Tooltips are parsed back through a text document, labels are checked for their format
 * and width, and painted controls for the text they hold.
 */
#include <QApplication>
#include <QLabel>
#include <QTextDocument>

#include <gtest/gtest.h>

#include "app/kit/AccentToggle.h"
#include "app/kit/Card.h"
#include "app/kit/DeviceSelector.h"
#include "app/kit/FittedRow.h"
#include "app/kit/FooterButton.h"
#include "app/kit/Lockable.h"
#include "app/kit/MetricRow.h"
#include "app/kit/PlainText.h"
#include "app/kit/SegmentButton.h"
#include "app/kit/ToggleRow.h"

namespace cobaltine {
namespace {

// Holds a tag, a formatted word, an entity and quotes, so reading it as markup would visibly
// change it.
const QString hostile = "<img src=x><b>Viper</b> &amp; \"Pro\"";

TEST(PlainText, ToolTipsShowTheTextLiterally) {
    for (const QString& text : {hostile, QString("<qt>plain</qt>"), QString("a < b & c > d")}) {
        const QString tip = plainToolTip(text);
        // The tooltip has to be recognised as rich text itself, or its escapes would be shown as
        // they are written.
        EXPECT_TRUE(Qt::mightBeRichText(tip)) << tip.toStdString();
        QTextDocument document;
        document.setHtml(tip);
        EXPECT_EQ(document.toPlainText(), text);
        EXPECT_FALSE(tip.contains("<img")) << tip.toStdString();
    }
    EXPECT_TRUE(plainToolTip("").isEmpty());
}

// Every label inside `widget` holds `text` unchanged and shows it as plain text.
void expectLiteral(const QWidget& widget, const char* name) {
    const auto labels = widget.findChildren<QLabel*>();
    bool found = false;
    for (const QLabel* label : labels) {
        // Other labels, such as the trailing one, are passed over. The flag makes the test fail
        // when no label holds the text, since the loop would then have checked nothing.
        if (label->text() != hostile) continue;
        found = true;
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << name;
        // Read as markup the text would be far narrower than its characters.
        if (label->wordWrap()) continue;
        // One pixel is allowed for rounding the text's width.
        EXPECT_GE(label->sizeHint().width(),
                  static_cast<int>(label->fontMetrics().horizontalAdvance(hostile)) - 1)
            << name;
    }
    EXPECT_TRUE(found) << name;
}

TEST(PlainText, EveryKitWidgetShowsOutsideTextLiterally) {
    Card card(hostile, new QLabel("trailing"));
    expectLiteral(card, "card title");
    MetricRow metric(hostile, new QLabel("1"));
    expectLiteral(metric, "metric row");
    FittedRow fitted(hostile, new QLabel("1"));
    expectLiteral(fitted, "fitted row");
    ToggleRow toggle(hostile, false, {});
    expectLiteral(toggle, "toggle row");
    Lockable lockable({new QLabel("content")}, [](std::string_view) { return hostile; }, {});
    lockable.setLock(Lock::checking);
    expectLiteral(lockable, "lock reason");

    // Painted texts are drawn as the characters they hold.
    DeviceSelector selector("Device", {});
    selector.setDevices({{"a", hostile}, {"b", "Other"}}, "a");
    // The same names must reach both the segments and the dropdown, whichever of them is in view.
    EXPECT_EQ(selector.choice()->segmented()->segment(0)->text(), hostile);
    EXPECT_EQ(selector.choice()->dropdown()->itemText(0), hostile);
    EXPECT_EQ(AccentToggle(hostile, false, {}).text(), hostile);
    EXPECT_EQ(FooterButton(hostile, "pin", {}).text(), hostile);
}

}  // namespace
}  // namespace cobaltine

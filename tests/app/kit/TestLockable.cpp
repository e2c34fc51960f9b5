/*
 * Puts real controls into a lockable container and checks what a lock shows, blocks and leaves in
 * the layout. The tests set or clear the lock, show the window, let pending layout work run, and
 * then read visibility and geometry or send mouse clicks. Texts come from a function passed in, so
 * the expectations need no translation.
 */
#include <QApplication>
#include <QCheckBox>
#include <QSlider>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "app/kit/KitLabel.h"
#include "app/kit/Lockable.h"
#include "app/kit/MouseClick.h"
#include "tests/app/kit/KeyTexts.h"

namespace cobaltine {
namespace {

TEST(Lockable, EachLockShowsItsReasonAndOnlyPermissionAsks) {
    struct Case {
        Lock lock;
        const char* key;
    };
    const std::vector<Case> cases{
        {Lock::checking, "lock.checking"},
        {Lock::rejected, "lock.rejected"},
        {Lock::unproven, "lock.unproven"},
        {Lock::unbounded, "lock.unbounded"},
        {Lock::sideEffect, "lock.sideEffect"},
        {Lock::permission(SystemPermission::inputMonitoring), "lock.permission.inputMonitoring"},
    };
    for (const auto& c : cases) {
        // A fresh list for each case, so the comparison below also proves that one click asks
        // exactly once.
        std::vector<SystemPermission> requested;
        QWidget window;
        auto* lockable = new Lockable(
            {new QCheckBox}, keyItself, [&](SystemPermission p) { requested.push_back(p); },
            &window);
        lockable->setLock(c.lock);
        // isVisible() is true only when the ancestors are shown too, so the window must be shown
        // before the checks.
        window.show();
        const bool asks = c.lock.kind() == Lock::Case::permission;
        EXPECT_EQ(lockable->reason()->text(), c.key);
        EXPECT_TRUE(lockable->reason()->isVisible()) << c.key;
        EXPECT_EQ(lockable->grant()->isVisible(), asks) << c.key;
        if (asks) {
            EXPECT_EQ(lockable->grant()->text(), "lock.permission.grant");
            lockable->grant()->click();
            EXPECT_EQ(requested, std::vector{SystemPermission::inputMonitoring});
        }
    }
}

TEST(Lockable, WithoutALockTheContentTakesThePlaceAlone) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* box = new QCheckBox("Angle snapping");
    auto* lockable = new Lockable({box}, keyItself, {});
    layout->addWidget(lockable);
    window.show();
    // Showing the window leaves layout events in the queue, so they are handled before any
    // geometry is read.
    QApplication::processEvents();
    // The hidden reason and button must add neither size nor spacing.
    EXPECT_EQ(lockable->sizeHint(), box->sizeHint());
    // Child geometry is relative to the parent, so the box has to start at the container's origin
    // and fill it.
    EXPECT_EQ(box->geometry(), QRect(QPoint(), lockable->size()));
    EXPECT_FALSE(lockable->reason()->isVisible());
    EXPECT_FALSE(lockable->grant()->isVisible());
}

TEST(Lockable, LockedControlsDoNotReact) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 100);
    auto* box = new QCheckBox("Angle snapping");
    auto* lockable = new Lockable({slider, box}, keyItself, {});
    layout->addWidget(lockable);
    // The stretch takes the spare height, which would otherwise be shared out among the controls.
    layout->addStretch();
    lockable->setLock(Lock::rejected);
    window.resize(300, 200);
    window.show();
    QApplication::processEvents();
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1: a slider ending at
    // row 19 and a box starting at row 28 are 8 pixels apart.
    EXPECT_EQ(box->y() - slider->geometry().bottom() - 1, Lockable::contentSpacing);
    mouseClick(box, QPoint(6, box->height() / 2));
    // The click lands near the far end, away from the handle at 0, where an enabled slider would
    // change its value.
    mouseClick(slider, QPoint(slider->width() - 2, slider->height() / 2));
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(slider->value(), 0);
    EXPECT_FALSE(slider->isEnabled());

    // The same click on the box now has to work, which shows that the earlier one was stopped by
    // the lock and did not simply miss.
    lockable->setLock(std::nullopt);
    mouseClick(box, QPoint(6, box->height() / 2));
    EXPECT_TRUE(box->isChecked());
}

TEST(Lockable, ALongReasonWrapsInsteadOfBeingCut) {
    const QString reason = "A reason long enough that it cannot stand on one line of a narrow card";
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The text function ignores its key and returns the long reason for whatever lock is set.
    auto* lockable = new Lockable({new QCheckBox}, [&](std::string_view) { return reason; }, {});
    lockable->setLock(Lock::unproven);
    layout->addWidget(lockable);
    layout->addStretch();
    window.resize(120, 400);
    window.show();
    QApplication::processEvents();
    KitLabel* label = lockable->reason();
    EXPECT_LE(label->width(), 120);
    // More than two line heights means the text has really wrapped, and the full text below rules
    // out shortening.
    EXPECT_GT(label->height(), 2 * label->fontMetrics().height());
    EXPECT_EQ(label->text(), reason);
}

}  // namespace
}  // namespace cobaltine

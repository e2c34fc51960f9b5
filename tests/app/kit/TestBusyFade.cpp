// The busy fade: animated down to 0.4 and back, turned around mid-way, and gone when idle.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGraphicsOpacityEffect>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/kit/BusyFade.h"

namespace cobaltine {
namespace {

void spinFor(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Runs events until `done` holds, for at most two seconds; whether it holds.
template <class Done>
bool spinUntil(Done done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

TEST(BusyFade, AnimatesBothWaysAndLeavesNoEffectWhenIdle) {
    QWidget widget;
    widget.show();
    BusyFade::apply(widget, false);
    EXPECT_EQ(widget.graphicsEffect(), nullptr);

    BusyFade::apply(widget, true);
    EXPECT_DOUBLE_EQ(BusyFade::opacity(widget), 1.0);  // the change is animated, not at once
    spinFor(BusyFade::milliseconds / 2);
    const double halfway = BusyFade::opacity(widget);

    // Idle again mid-way: the fade turns around from where it is, without a jump.
    BusyFade::apply(widget, false);
    EXPECT_DOUBLE_EQ(BusyFade::opacity(widget), halfway);
    EXPECT_TRUE(spinUntil([&widget] { return widget.graphicsEffect() == nullptr; }));

    BusyFade::apply(widget, true);
    EXPECT_TRUE(
        spinUntil([&widget] { return BusyFade::opacity(widget) == BusyFade::busyOpacity; }));
    // Busy again: nothing moves.
    BusyFade::apply(widget, true);
    EXPECT_DOUBLE_EQ(BusyFade::opacity(widget), BusyFade::busyOpacity);
}

}  // namespace
}  // namespace cobaltine

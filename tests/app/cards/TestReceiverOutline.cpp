#include <gtest/gtest.h>

#include "app/cards/ReceiverOutline.h"

namespace cobaltine {
namespace {

TEST(ReceiverOutline, DomeOnARoundedBase) {
    const QPainterPath path = receiverOutline(QRectF(0, 0, 84, 46));
    EXPECT_EQ(path.elementAt(0), QPointF(7, 46));  // the start, 7 in from the left
    const QRectF bounds = path.boundingRect();
    EXPECT_NEAR(bounds.top(), 0, 1e-6);  // the dome's top point
    EXPECT_NEAR(bounds.left(), 0, 1e-6);
    EXPECT_NEAR(bounds.right(), 84, 1e-6);
    EXPECT_NEAR(bounds.bottom(), 46, 1e-6);
    EXPECT_TRUE(path.contains(QPointF(42, 1)));
    EXPECT_TRUE(path.contains(QPointF(42, 44)));
    EXPECT_FALSE(path.contains(QPointF(2, 8)));       // outside the dome's shoulder
    EXPECT_FALSE(path.contains(QPointF(0.5, 45.5)));  // the rounded bottom corner
    const QPointF end = path.currentPosition();
    EXPECT_EQ(end, QPointF(7, 46));  // closed back to the start
}

}  // namespace
}  // namespace cobaltine

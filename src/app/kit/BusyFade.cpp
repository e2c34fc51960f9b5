/*
 * Fades a widget through an opacity effect that is created on the first busy call and then reused.
 * The effect owns its one animation, and the widget owns the effect, so no state is kept here:
 * each call finds both again from the widget.
 */
#include "app/kit/BusyFade.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QPropertyAnimation>

namespace cobaltine {

namespace {

QGraphicsOpacityEffect* effectOf(const QWidget& widget) {
    return qobject_cast<QGraphicsOpacityEffect*>(widget.graphicsEffect());
}

}  // namespace

void BusyFade::apply(QWidget& widget, bool isBusy) {
    const double target = isBusy ? busyOpacity : 1.0;
    QGraphicsOpacityEffect* effect = effectOf(widget);
    if (effect == nullptr) {
        // A widget without the effect is already at full opacity, so an idle call creates nothing.
        if (!isBusy) return;
        effect = new QGraphicsOpacityEffect(&widget);
        effect->setOpacity(1.0);
        widget.setGraphicsEffect(effect);
    }
    // One animation per effect, turned around when the flag changes mid-way.
    auto* animation = effect->findChild<QPropertyAnimation*>();
    if (animation == nullptr) {
        animation = new QPropertyAnimation(effect, "opacity", effect);
        animation->setDuration(milliseconds);
        animation->setEasingCurve(QEasingCurve::InOutQuad);
        // Back at full opacity the effect goes, after the animation has returned.
        QPointer<QWidget> shown(&widget);
        QPointer<QGraphicsOpacityEffect> faded(effect);
        // Queued because removing the effect deletes it together with the animation, its child,
        // which is still emitting `finished`. By the time the call runs a new fade may have begun,
        // hence the second look at the opacity.
        QObject::connect(
            animation, &QPropertyAnimation::finished, &widget,
            [shown, faded] {
                if (shown && faded && shown->graphicsEffect() == faded && faded->opacity() >= 1.0)
                    shown->setGraphicsEffect(nullptr);
            },
            Qt::QueuedConnection);
    }
    const bool isRunning = animation->state() == QAbstractAnimation::Running;
    // Repeating the same flag must not restart the fade under way.
    if (isRunning && animation->endValue().toDouble() == target) return;
    if (!isRunning && effect->opacity() == target) return;
    animation->stop();
    // Starts from what is shown now, so there is no jump: turned around at 0.7, the fade runs from
    // 0.7 to 1.0.
    animation->setStartValue(effect->opacity());
    animation->setEndValue(target);
    animation->start();
}

double BusyFade::opacity(const QWidget& widget) {
    const QGraphicsOpacityEffect* effect = effectOf(widget);
    return effect != nullptr ? effect->opacity() : 1.0;
}

}  // namespace cobaltine

/*
 * Runs height folds, fades and eased values, each driven by one animation that lives as a direct
 * child of the widget it moves and is found again by its object name. A widget therefore has a
 * single slot: a new fold, fade or ease on it first stops and deletes the one in progress. Each
 * entry point checks whether motion is wanted and connects its handlers before starting the
 * animation, which deletes itself once finished.
 */
#include "ui/kit/fold_motion.h"

#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>
#include <QWidget>

namespace Motion {

namespace {

bool moves(const QWidget *widget)
{
    return !reduceMotion(widget) && widget->window()->isVisible();
}

// Returns the animation configured but not started, so that the caller can connect to it first.
// Stopping the old one before its end emits no finished signal, so its closing step never runs.
QVariantAnimation *start(QWidget *widget, const MotionToken &motion, qreal from, qreal to)
{
    if (QVariantAnimation *before = running(widget)) {
        before->stop();
        delete before;
    }
    auto *animation = new QVariantAnimation(widget);
    animation->setObjectName(QLatin1String(animationName));
    animation->setDuration(int(motion.duration.count()));
    animation->setEasingCurve(motion.curve);
    animation->setStartValue(from);
    animation->setEndValue(to);
    return animation;
}

} // namespace

void fold(QWidget *part, bool open, const MotionToken &motion)
{
    if (!part)
        return;
    if (!moves(part)) {
        if (QVariantAnimation *before = running(part))
            delete before;
        part->setMaximumHeight(QWIDGETSIZE_MAX);
        part->setVisible(open);
        return;
    }
    // A part caught halfway still counts as shown, so a reversed fold goes on from its present
    // height: shut at 45 of 120 pixels, it eases from 45 to 0.
    const bool shown = part->isVisible();
    if (open == shown && !running(part))
        return;
    const int from = shown ? part->height() : 0;
    const int to = open ? part->sizeHint().height() : 0;
    // The limit is set before the part is shown; the other way round it could appear at full
    // height first.
    part->setMaximumHeight(from);
    part->setVisible(true);
    QVariantAnimation *animation = start(part, motion, from, to);
    QObject::connect(animation, &QVariantAnimation::valueChanged, part,
                     [part](const QVariant &height) { part->setMaximumHeight(height.toInt()); });
    QObject::connect(animation, &QVariantAnimation::finished, part, [part, open, animation] {
        // Lifting the limit lets the part grow later with its content.
        part->setMaximumHeight(QWIDGETSIZE_MAX);
        part->setVisible(open);
        animation->deleteLater();
    });
    animation->start();
}

void fadeIn(QWidget *widget, const MotionToken &motion)
{
    if (!widget || !moves(widget))
        return;
    // An effect left by a fade still in progress is reused, as installing another would delete it.
    auto *opacity = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (!opacity) {
        opacity = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(opacity);
    }
    QVariantAnimation *animation = start(widget, motion, 0.0, 1.0);
    QObject::connect(animation, &QVariantAnimation::valueChanged, opacity,
                     [opacity](const QVariant &value) { opacity->setOpacity(value.toReal()); });
    QObject::connect(animation, &QVariantAnimation::finished, widget, [widget, animation] {
        // Drawn plainly again once it has arrived.
        widget->setGraphicsEffect(nullptr);
        animation->deleteLater();
    });
    animation->start();
}

// The owner must not be null, and both functions must be callable. Without motion, done runs
// before this returns; if the owner is destroyed midway, it does not run at all.
void ease(QWidget *owner, const MotionToken &motion, qreal from, qreal to,
          const std::function<void(qreal)> &step, const std::function<void()> &done)
{
    if (!moves(owner)) {
        if (QVariantAnimation *before = running(owner))
            delete before;
        step(to);
        done();
        return;
    }
    QVariantAnimation *animation = start(owner, motion, from, to);
    QObject::connect(animation, &QVariantAnimation::valueChanged, owner,
                     [step](const QVariant &value) { step(value.toReal()); });
    QObject::connect(animation, &QVariantAnimation::finished, owner, [done, animation] {
        done();
        animation->deleteLater();
    });
    animation->start();
}

// An animation that has finished but still awaits deletion is not in the Running state, so it is
// passed over. Looking at direct children only keeps a fold inside a nested widget from being
// taken for this one's.
QVariantAnimation *running(const QWidget *widget)
{
    for (QVariantAnimation *animation : widget->findChildren<QVariantAnimation *>(
             QLatin1String(animationName), Qt::FindDirectChildrenOnly)) {
        if (animation->state() == QAbstractAnimation::Running)
            return animation;
    }
    return nullptr;
}

} // namespace Motion

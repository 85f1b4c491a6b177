/*
 * Slides and fades a laid-out widget by one number, `progress`: `play` sets the starting state,
 * then a spring animation drives `setProgress`, which moves the card off its remembered place and
 * sets its opacity.
 */
#include "ui/kit/card_sweep.h"

#include "ui/kit/tokens.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QWidget>

#include <algorithm>

namespace Tokens {

CardSweep::CardSweep(QWidget *card)
    : QObject(card)
    , m_card(card)
{ }

void CardSweep::setProgress(qreal progress)
{
    // The place is taken at rest only: a spring passing 1 must not move it.
    if (m_progress >= 1.0 && !m_animating)
        m_place = m_card->pos();
    m_progress = progress;
    m_card->move(m_place + QPoint(qRound(cardSweepOffset(progress)), 0));
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_card->graphicsEffect());
    if (progress >= 1.0) {
        if (effect)
            m_card->setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new QGraphicsOpacityEffect(m_card);
        m_card->setGraphicsEffect(effect);
    }
    // A spring may swing past its end: at -0.05 the offset follows, while the opacity stays at 0.
    effect->setOpacity(std::clamp(progress, 0.0, 1.0));
}

void CardSweep::play(bool inserting)
{
    const qreal end = inserting ? 1.0 : 0.0;
    if (reduceMotion(m_card)) {
        setProgress(end);
        return;
    }
    // Runs before `m_animating` is set, so on a card at rest it records the place to sweep from;
    // the card must be laid out by then.
    setProgress(inserting ? 0.0 : 1.0);
    auto *animation = new QPropertyAnimation(this, "progress", this);
    animation->setStartValue(inserting ? 0.0 : 1.0);
    animation->setEndValue(end);
    animation->setDuration(int(springSettleDuration(motionBoardSpring).count()));
    animation->setEasingCurve(motionBoardSpringCurve());
    m_animating = true;
    connect(animation, &QAbstractAnimation::finished, this, [this, end] {
        m_animating = false;
        setProgress(end);
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace Tokens

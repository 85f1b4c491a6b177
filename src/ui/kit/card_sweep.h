#pragma once

#include <QObject>
#include <QPoint>

class QWidget;

namespace Tokens {

// The `cardSweep` transition on one widget: inserted, it slides in from 28 px to the left while
// it fades in; removed, the reverse. Progress 1 is the widget as laid out.
class CardSweep : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qreal progress READ progress WRITE setProgress)
public:
    explicit CardSweep(QWidget *card);

    qreal progress() const { return m_progress; }
    void setProgress(qreal progress);
    // Animates from the active state (0) to identity (1), or back for a removal, with the
    // board spring; reduced motion jumps to the end.
    void play(bool inserting);

private:
    QWidget *m_card;
    qreal m_progress = 1.0;
    bool m_animating = false;
    QPoint m_place;
};

} // namespace Tokens

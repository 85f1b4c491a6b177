#pragma once

#include "tallowin_kit/clock.h"
#include "ui/discussion/models/waiting_pill_model.h"

#include <QElapsedTimer>
#include <QWidget>

#include <chrono>
#include <optional>

class QTimer;

// A capsule telling the person how many asks wait for them. Its glow breathes while it is on
// screen, and once it has been ignored for `escalateAfter` each cadence tick wiggles it; none of
// this moves under reduce motion. The owner supplies the cadence and the action around it.
class WaitingQuestionsPill final : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds cadence {5000};
    static constexpr std::chrono::milliseconds defaultEscalateAfter {18000};
    static constexpr std::chrono::milliseconds breathPeriod {2600};
    // The room the glow takes around the capsule on every side.
    static constexpr int glowInset = 24;

    WaitingQuestionsPill(int count, bool showing, std::optional<QString> label,
                         std::chrono::milliseconds escalateAfter, const TallowinKit::Clock &clock,
                         QWidget *parent = nullptr);

    void setCount(int count);
    void setShowing(bool showing);
    void setLabel(const std::optional<QString> &label);
    QString title() const;
    int nudgeTick() const { return m_escalation.nudgeTick(); }
    bool breathing() const { return m_breathing; }
    // The glow now: its opacity and blur radius.
    qreal glowOpacity() const;
    qreal glowRadius() const;
    QSize sizeHint() const override;

public Q_SLOTS:
    // One tick of the owner's cadence.
    void cadenceTick();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    qreal breath() const;

    int m_count;
    bool m_showing;
    std::optional<QString> m_label;
    const TallowinKit::Clock &m_clock;
    WaitingPillEscalation m_escalation;
    bool m_breathing = false;
    QElapsedTimer m_breathClock;
    QElapsedTimer m_nudgeClock;
    QTimer *m_frames;
};

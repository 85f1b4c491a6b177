#pragma once

#include "tallowin_kit/clock.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

// The title of the waiting-asks pill: the label, else "Question waiting" for exactly one and
// "Questions waiting" for any other count.
QString waitingPillTitle(int count, const std::optional<QString> &label);

// One frame of the pill's nudge: a horizontal shift and a rotation about its centre.
struct WaitingPillNudge
{
    qreal dx = 0;
    qreal rot = 0;

    bool operator==(const WaitingPillNudge &) const = default;
};

// The nudge `elapsed` into its 0.4 s wiggle; at rest before and after.
WaitingPillNudge waitingPillNudge(std::chrono::milliseconds elapsed);
inline constexpr std::chrono::milliseconds waitingPillNudgeLength {400};

// When the pill nudges: at each cadence tick once `escalateAfter` has passed since it last came
// on screen, never under reduce motion.
class WaitingPillEscalation
{
public:
    explicit WaitingPillEscalation(std::chrono::milliseconds escalateAfter)
        : m_escalateAfter(escalateAfter)
    { }

    void appeared(const QDateTime &now) { m_appearedAt = now; }
    // True when this tick plays a nudge.
    bool tick(const QDateTime &now, bool reduceMotion);
    int nudgeTick() const { return m_nudgeTick; }

private:
    std::chrono::milliseconds m_escalateAfter;
    std::optional<QDateTime> m_appearedAt;
    int m_nudgeTick = 0;
};

// One placeholder row of the loading transcript: a bubble of the person's own, and the widths of
// its text lines.
struct TranscriptSkeletonRow
{
    bool mine = false;
    QList<int> lines;
    qreal phase = 0;

    bool operator==(const TranscriptSkeletonRow &) const = default;
};

// The rows for `bubbles` (at least one): the four patterns in turn, the shimmer's phase rising
// evenly from 0 on the first row to 0.62 on the last.
QList<TranscriptSkeletonRow> transcriptSkeletonRows(int bubbles);

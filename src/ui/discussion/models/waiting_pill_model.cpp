/*
 * Computes what the waiting-question pill and the loading transcript display. The free functions
 * depend only on their arguments; the escalation object alone keeps state, the time of appearance
 * and a count of nudges. Its appearance must be reported before a tick can nudge.
 */
#include "ui/discussion/models/waiting_pill_model.h"

#include <QEasingCurve>

#include <algorithm>
#include <array>

namespace {

struct Keyframe
{
    qreal value;
    // Time from the previous keyframe to this one, not from the start of the run.
    int durationMs;
};

// Eased between keyframes, starting from rest.
qreal keyframeValue(const Keyframe *frames, int count, qint64 ms)
{
    qreal from = 0;
    qint64 start = 0;
    const QEasingCurve curve(QEasingCurve::InOutCubic);
    for (int i = 0; i < count; ++i) {
        const qint64 end = start + frames[i].durationMs;
        if (ms < end) {
            const qreal progress = qreal(ms - start) / frames[i].durationMs;
            return from + (frames[i].value - from) * curve.valueForProgress(progress);
        }
        from = frames[i].value;
        start = end;
    }
    return from;
}

} // namespace

QString waitingPillTitle(int count, const std::optional<QString> &label)
{
    if (label)
        return *label;
    return count == 1 ? QStringLiteral("Question waiting") : QStringLiteral("Questions waiting");
}

WaitingPillNudge waitingPillNudge(std::chrono::milliseconds elapsed)
{
    // Both tracks add up to the 400 ms of waitingPillNudgeLength and end at 0, so the pill does
    // not jump when the nudge stops. At 40 ms dx is halfway to its first keyframe, -1.5.
    static constexpr std::array<Keyframe, 5> dx {{{-3, 80}, {3, 80}, {-2, 80}, {1, 80}, {0, 80}}};
    static constexpr std::array<Keyframe, 4> rot {{{-2, 80}, {2, 80}, {-1, 80}, {0, 160}}};
    const qint64 ms = elapsed.count();
    if (ms <= 0 || ms >= waitingPillNudgeLength.count())
        return {};
    return {keyframeValue(dx.data(), int(dx.size()), ms),
            keyframeValue(rot.data(), int(rot.size()), ms)};
}

bool WaitingPillEscalation::tick(const QDateTime &now, bool reduceMotion)
{
    if (reduceMotion || !m_appearedAt)
        return false;
    if (m_appearedAt->msecsTo(now) < m_escalateAfter.count())
        return false;
    ++m_nudgeTick;
    return true;
}

QList<TranscriptSkeletonRow> transcriptSkeletonRows(int bubbles)
{
    static const std::array<TranscriptSkeletonRow, 4> patterns {
        {{false, {268, 196}}, {true, {212, 138}}, {false, {292, 264, 152}}, {false, {184}}}};
    const int count = std::max(bubbles, 1);
    QList<TranscriptSkeletonRow> rows;
    for (int i = 0; i < count; ++i) {
        TranscriptSkeletonRow row = patterns.at(i % 4);
        // Three bubbles give 0, 0.31 and 0.62; one bubble takes the 0 branch, which avoids a
        // division by zero.
        row.phase = bubbles <= 1 ? 0 : std::min(i, bubbles - 1) * 0.62 / (bubbles - 1);
        rows.append(row);
    }
    return rows;
}

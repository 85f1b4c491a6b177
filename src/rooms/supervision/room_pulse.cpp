/*
 * Words the pulse of a room that waits on agents, and keeps the current pulse and last activity of
 * each room by its id. followUpState only computes a state; it reaches listeners once it is passed
 * to setState, which stores it and signals a change.
 */
#include "room_pulse.h"

#include "coordination/supervision/supervision_texts.h"

namespace RoomPulse {

QString cardsPhrase(int count, const QString &tail)
{
    return QString::number(count)
        + (count == 1 ? QStringLiteral(" card ") : QStringLiteral(" cards ")) + tail;
}

State followUpState(const QStringList &waitingOn, int followUps, int limit,
                    const QStringList &planExhausted)
{
    const QString needsYou = QStringLiteral("Needs you — ");
    // Checked first, so a used-up plan asks for a person even while follow-ups remain.
    if (!planExhausted.isEmpty())
        return {Phase::NeedsHuman,
                needsYou + naturalList(planExhausted) + QStringLiteral(" can't run"),
                QStringLiteral("its coding tool's plan is used up (not a Dizuri limit)")};
    // With a limit of 3, two follow-ups read "followed up 2 of 3"; the third moves the room to
    // NeedsHuman.
    if (followUps < limit)
        return {Phase::Watching, QStringLiteral("Waiting on ") + naturalList(waitingOn),
                QStringLiteral("followed up ") + QString::number(followUps) + QStringLiteral(" of ")
                    + QString::number(limit)};
    return {Phase::NeedsHuman, needsYou + naturalList(waitingOn) + QStringLiteral(" never replied"),
            QString::number(limit) + QStringLiteral(" follow-ups went unanswered")};
}

} // namespace RoomPulse

void RoomPulseRegistry::setState(const RoomPulse::State &state, const QString &room)
{
    const auto stored = m_states.constFind(room);
    // A room with no entry is always stored and announced, even if the state is the hidden
    // default.
    if (stored != m_states.cend() && *stored == state)
        return;
    // Stored before the signal, so a slot that reads the room back gets the new state.
    m_states.insert(room, state);
    Q_EMIT statesChanged();
}

std::optional<QDateTime> RoomPulseRegistry::lastActivity(const QString &room) const
{
    const auto found = m_lastActivity.constFind(room);
    return found == m_lastActivity.cend() ? std::nullopt : std::optional<QDateTime>(*found);
}

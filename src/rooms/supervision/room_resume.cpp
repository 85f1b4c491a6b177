/*
 * Words the question whether a room's interrupted work should go on, finds the cards last touched
 * before this launch, and remembers which questions were asked and how they were answered. The
 * registry's key ties a question to a room and the launch time, and the same key then goes through
 * the payload, markAsked, recordAnswer and answerState. One mutex guards the registry's mutable
 * state, so each method locks for itself.
 */
#include "rooms/supervision/room_resume.h"

#include "agents/adapters/agent_client_texts.h"
#include "rooms/supervision/room_hot_potato.h"
#include "tallowin_kit/clock.h"
#include "tallowin_kit/coordination_contract.h"

#include <QDateTime>
#include <QJsonArray>

namespace RoomResume {

QString questionText(const QString &roomLabel, LastRunEnd end)
{
    QString when;
    // There is no default case, so a compiler can warn when a new end is added without its own
    // wording.
    switch (end) {
    case LastRunEnd::Quit:
        when = QStringLiteral("was last quit");
        break;
    case LastRunEnd::Crashed:
        when = QStringLiteral("last crashed");
        break;
    case LastRunEnd::EndedUnquit:
        when = QStringLiteral("last ended without being quit");
        break;
    }
    return QStringLiteral("Work on \u201C") + roomLabel
        + QStringLiteral("\u201D stopped when Dizuri ") + when
        + QStringLiteral(". Should it continue?");
}

QJsonObject questionPayload(const QString &key, const QString &roomLabel, const QString &agentId,
                            LastRunEnd end)
{
    // The option ids come from the shared contract because recordAnswer compares the chosen id
    // with the same constant.
    const QJsonObject proceed {
        {QStringLiteral("id"), TallowinKit::CoordinationContract::continueAnswer},
        {QStringLiteral("label"), QStringLiteral("Continue")},
        {QStringLiteral("detail"), QStringLiteral("Hand out the open cards now and keep going.")}};
    const QJsonObject decline {
        {QStringLiteral("id"), TallowinKit::CoordinationContract::declineAnswer},
        {QStringLiteral("label"), QStringLiteral("Don't continue")},
        {QStringLiteral("detail"),
         QStringLiteral("Leave the board as it is; nobody is asked to move it.")}};
    return {{QStringLiteral("id"), key},
            {QStringLiteral("question"), questionText(roomLabel, end)},
            {QStringLiteral("agent_id"), agentId},
            {QStringLiteral("options"), QJsonArray {proceed, decline}}};
}

QStringList interruptedCardIDs(const QList<RoomHotPotato::Card> &cards, const QDateTime &launchedAt)
{
    QStringList ids;
    for (const RoomHotPotato::Card &card : cards) {
        if (!card.updatedAt)
            continue;
        const std::optional<QDateTime> at = AgentClientText::parseFlexibleDate(*card.updatedAt);
        // Strictly earlier: with a launch at 09:15:00, a card updated at 09:14:59 counts as
        // interrupted and one updated at 09:15:00 does not. An unreadable time leaves the card
        // out.
        if (at && *at < launchedAt)
            ids.append(card.id);
    }
    return ids;
}

} // namespace RoomResume

RoomResumeRegistry::RoomResumeRegistry(const TallowinKit::Clock &clock)
    : m_clock(clock)
{ }

QDateTime RoomResumeRegistry::launchedAt() const
{
    const QMutexLocker locker(&m_lock);
    // The first caller fixes the time under the lock, so threads arriving together get the same
    // value. Kept in UTC, so the stamp ends in "Z" and doesn't depend on the time zone.
    if (!m_launchedAt.isValid())
        m_launchedAt = m_clock.now().toUTC();
    return m_launchedAt;
}

QString RoomResumeRegistry::launchStamp() const
{
    return launchedAt().toString(Qt::ISODate);
}

QString RoomResumeRegistry::key(const QString &roomId) const
{
    // Called without holding m_lock, because launchedAt takes it and a QMutex can't be locked
    // twice by one thread.
    return TallowinKit::CoordinationContract::resumeKeyPrefix + roomId + QLatin1Char(':')
        + launchStamp();
}

RoomResume::State RoomResumeRegistry::answerState(const QString &key) const
{
    const QMutexLocker locker(&m_lock);
    // Answers are looked up first because an answered key stays in m_asked and would otherwise
    // still read as pending.
    if (const auto answer = m_answers.constFind(key); answer != m_answers.cend())
        return *answer;
    return m_asked.contains(key) ? RoomResume::State::Pending : RoomResume::State::Unasked;
}

void RoomResumeRegistry::markAsked(const QString &key)
{
    const QMutexLocker locker(&m_lock);
    m_asked.insert(key);
}

void RoomResumeRegistry::unmarkAsked(const QString &key)
{
    const QMutexLocker locker(&m_lock);
    m_asked.remove(key);
}

void RoomResumeRegistry::recordAnswer(const QString &key, const QString &optionId)
{
    // Answers to other kinds of decisions carry other keys and are ignored here.
    if (!key.startsWith(TallowinKit::CoordinationContract::resumeKeyPrefix))
        return;
    const QMutexLocker locker(&m_lock);
    // A later answer for the same key replaces the earlier one.
    m_answers.insert(key,
                     optionId == TallowinKit::CoordinationContract::continueAnswer
                         ? RoomResume::State::Continued
                         : RoomResume::State::Declined);
}

LastRunEnd RoomResumeRegistry::lastRunEnd() const
{
    QMutexLocker lock(&m_lock);
    return m_lastRunEnd;
}

void RoomResumeRegistry::setLastRunEnd(LastRunEnd end)
{
    QMutexLocker lock(&m_lock);
    m_lastRunEnd = end;
}

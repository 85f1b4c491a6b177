#pragma once

#include "foundation/last_run_end.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>

namespace TallowinKit {
class Clock;
}
namespace RoomHotPotato {
struct Card;
}

// Continuing a room whose work stopped at the last quit: each room is asked once per launch,
// under a key that names the room and this launch.
namespace RoomResume {

enum class State { NotInterrupted, Unasked, Pending, Continued, Declined };

// "Work on “<label>” stopped when Dizuri was last quit. Should it continue?", or what else ended
// the last run ("… when Dizuri last crashed.").
QString questionText(const QString &roomLabel, LastRunEnd end = LastRunEnd::Quit);
// The decision request of the question under its key: {"id": key, "question", "agent_id",
// "options": [Continue, Don't continue]}.
QJsonObject questionPayload(const QString &key, const QString &roomLabel, const QString &agentId,
                            LastRunEnd end = LastRunEnd::Quit);
// The ids, in card order, of the cards last updated strictly before `launchedAt`; a card without
// a readable time was not interrupted.
QStringList interruptedCardIDs(const QList<RoomHotPotato::Card> &cards,
                               const QDateTime &launchedAt);

} // namespace RoomResume

// Which rooms were asked and answered in this run; one for the process. Any thread.
class RoomResumeRegistry
{
public:
    explicit RoomResumeRegistry(const TallowinKit::Clock &clock);

    // This run's launch: the clock's time when it was first needed, then kept.
    QDateTime launchedAt() const;
    // How the last run ended, as the start found it (a quit until told otherwise).
    LastRunEnd lastRunEnd() const;
    void setLastRunEnd(LastRunEnd end);
    // The launch as "2025-03-04T09:15:00Z".
    QString launchStamp() const;
    // "resume:" + room id + ":" + the launch stamp.
    QString key(const QString &roomId) const;
    // The stored answer; else pending once asked; else unasked.
    RoomResume::State answerState(const QString &key) const;
    void markAsked(const QString &key);
    // The question did not go out: the room is unasked again.
    void unmarkAsked(const QString &key);
    // For "resume:" keys only: continued for the option "continue", declined for any other.
    void recordAnswer(const QString &key, const QString &optionId);

private:
    const TallowinKit::Clock &m_clock;
    mutable QMutex m_lock;
    mutable QDateTime m_launchedAt;
    LastRunEnd m_lastRunEnd = LastRunEnd::Quit;
    QSet<QString> m_asked;
    QHash<QString, RoomResume::State> m_answers;
};

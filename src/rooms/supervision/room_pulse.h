#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// What a room's watcher is doing, as its pulse chip shows it.
namespace RoomPulse {

enum class Phase { Hidden, Watching, Checking, Verdict, NeedsHuman };

struct State
{
    Phase phase = Phase::Hidden;
    QString title;
    QString subtitle;
    bool operator==(const State &) const = default;
};

// "1 card still open", "3 cards still open".
QString cardsPhrase(int count, const QString &tail);
// The pulse while the room waits on agents: a used-up plan first, then the follow-ups left.
State followUpState(const QStringList &waitingOn, int followUps, int limit,
                    const QStringList &planExhausted);

} // namespace RoomPulse

// Every room's current pulse, and when its conversation last moved (which only holds the
// watcher's checks back, so it announces nothing). Entries are never removed. Main thread.
class RoomPulseRegistry final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The room's pulse; hidden when never set.
    RoomPulse::State state(const QString &room) const { return m_states.value(room); }
    // Announces only a state that differs from the stored one.
    void setState(const RoomPulse::State &state, const QString &room);
    std::optional<QDateTime> lastActivity(const QString &room) const;
    void stampActivity(const QString &room, const QDateTime &at)
    {
        m_lastActivity.insert(room, at);
    }

Q_SIGNALS:
    void statesChanged();

private:
    QHash<QString, RoomPulse::State> m_states;
    QHash<QString, QDateTime> m_lastActivity;
};

#pragma once

#include "coordination/ports/card_dispatch_recording.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The agent each card was last handed to and when, by card id: a card handed over waits in To
// Do until the agent claims it, and the board shows the agent meanwhile and flags a hand-off
// nobody picked up after three minutes. The delivery pipeline records; delivery clears it at
// each start. One for the run, owned by the composition root. Main thread.
class CardDispatchRegistry final
    : public QObject
    , public CardDispatchRecording
{
    Q_OBJECT
public:
    struct Dispatched
    {
        QString agentID; // canonical
        QDateTime at;

        bool operator==(const Dispatched &) const = default;
    };

    static constexpr int pruneAbove = 200;
    static constexpr int pruneTo = 100;
    static constexpr int staleSeconds = 180;

    explicit CardDispatchRegistry(QObject *parent = nullptr);

    const QHash<QString, Dispatched> &byTask() const { return m_byTask; }
    std::optional<Dispatched> dispatched(const QString &taskID) const;

    // The latest hand-off of a card wins; a blank card id or agent id records nothing. Past 200
    // entries only the 100 latest stay.
    void record(const QString &taskID, const QString &agentID, const QDateTime &at) override;
    // Forgets every hand-off; nothing is announced when there was none.
    void clear() override;

    // "ready" or "pending", trimmed and in any letter case: still waiting to be claimed.
    static bool isWaiting(const QString &status);
    // A hand-off at least 180 s old of a card still waiting.
    static bool isStaleDispatch(const std::optional<Dispatched> &dispatched, const QString &status,
                                const QDateTime &now);
    // The card's claimant as stored; else for a waiting card its assignee, else the agent it was
    // handed to; else nobody.
    static std::optional<QString> shownAgent(const std::optional<Dispatched> &dispatched,
                                             const QString &status,
                                             const std::optional<QString> &agentID,
                                             const std::optional<QString> &assigneeID);

Q_SIGNALS:
    void changed();

private:
    void prune();

    QHash<QString, Dispatched> m_byTask;
};

// The room and the boards filed under it (keys of `parentByBoard` whose parent is the room);
// empty for an empty room id.
QSet<QString> roomScopeIDs(const QString &roomID, const QHash<QString, QString> &parentByBoard);
// The canonical ids of the agents whose current turn's scope is one of the scopes, each once,
// sorted.
QStringList agentsWorking(const QSet<QString> &scopes, const QHash<QString, QString> &scopeByAgent);

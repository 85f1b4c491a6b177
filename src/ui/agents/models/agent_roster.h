#pragma once

#include "coordination/ports/agent_recipe.h"
#include "discussion/discussion_agent.h"
#include "foundation/hook.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// One line of the Settings "Agents" roster: a persona of the library (with the agents that play
// it) or a workspace agent bound to no persona. Exactly one of `persona` and `agent` is set.
struct AgentRosterEntry
{
    // One agent of an entry, in a room or outside one.
    struct Seat
    {
        QString agentId;
        QString roomName; // a room's title, "Lobby" or "Room no longer listed"
        bool online = false;
        bool hasTerminal = false;
        // What the seat's agent reads as since its CLI ended by itself ("Couldn’t start",
        // "Exited"); none while it has not.
        std::optional<QString> ended;
        bool operator==(const Seat &) const = default;
    };

    QString key; // the persona id, or the agent's agent_id
    std::optional<AgentRecipe> persona;
    std::optional<DiscussionAgent> agent;
    QString name;
    QString subtitle;
    QList<Seat> seats;
    std::optional<QString> kind; // what the provider filter compares
    QString runsOn;
    bool isCustom = false;
    std::optional<QString> catalogTag; // "NEW" or "UPDATED"
    // The name of the team the entry's persona or agent belongs to (its draft or its
    // deployment): what tells namesakes apart. None on the bench or outside every team.
    std::optional<QString> team;

    bool operator==(const AgentRosterEntry &) const = default;

    // The distinct real room names of the seats, in first-seen order.
    QStringList roomNames() const;
    // Name, subtitle, location label and runsOn: what the search reads.
    QStringList searchFields() const;
    // The location label of this entry; with no seat online, what a seat whose CLI ended reads
    // as ("Couldn’t start").
    QString locationLabel() const;
    // The status dot: online with a seat online; muted with no seat, or when none is online and
    // a seat's CLI ended (as the dock draws it); a warning for seats none online otherwise.
    enum class Dot { Online, Warning, Muted };
    Dot dot() const;
    // Whether the agent is one the workspace itself provides (a server-hosted kind).
    bool isManaged() const;

    // The seats whose agent is online, in order.
    static QList<Seat> onlineSeats(const QList<Seat> &seats);
};

inline const QString lobbyRoomName = QStringLiteral("Lobby");
inline const QString unlistedRoomName = QStringLiteral("Room no longer listed");

// The value rules of the roster: groups, labels, filters and search. Pure; nothing is kept.
namespace AgentRoster {

enum class Filter { All, Working, Bench };

// The three filters in tab order.
const QList<Filter> &filters();
QString rawValue(Filter filter);
// The filter of a raw value ("all", "working", "bench"); any other text gives none.
std::optional<Filter> filterFromRawValue(const QString &raw);
// All: always; Working: a seat is online; Bench: no seats.
bool matches(Filter filter, const AgentRosterEntry &entry);

// One future entry: a persona with the agents that play it, or one unbound agent.
struct Group
{
    QString key;
    std::optional<QString> recipeId;
    QStringList agentIds;
    bool operator==(const Group &) const = default;
};

// The persona bound to an agent: its canonical id looked up in the binding map.
std::optional<QString> personaId(const QString &agentId,
                                 const QHash<QString, QString> &personaByAgent);

// Agent groups in agent order, then one bench group per persona no agent plays, in store order.
QList<Group> groups(const QStringList &agentIds, const QStringList &personaIds,
                    const QHash<QString, QString> &personaByAgent);

// "On the bench", "In the Lobby", the one room's name, or "In N rooms".
QString locationLabel(const QStringList &rooms, int seatCount);

// None first (all providers), then the preferred kinds present in preferred order, then the
// other present kinds in ascending text order.
QList<std::optional<QString>> kindChoices(const QList<std::optional<QString>> &kinds,
                                          const QStringList &preferredOrder);

// Every whitespace-separated piece of the query, lower-cased, is in some lower-cased field.
bool matches(const QString &query, const QStringList &fields);

} // namespace AgentRoster

// What the inspector's buttons ask of the pane that shows it.
struct AgentRosterActions
{
    Required<void(const AgentRosterEntry &)> edit;
    Required<void(const AgentRosterEntry &)> duplicate;
    Required<void(const AgentRosterEntry &)> share;
    Required<void(const AgentRosterEntry &)> sendToRoom;
    Required<void(const AgentRosterEntry &)> remove;
    // A seat's "Show console" and power button.
    Required<void(const QString &agentId)> showTerminal;
    Required<void(const QString &agentId)> stop;
};

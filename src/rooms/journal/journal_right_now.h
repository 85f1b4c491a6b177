#pragma once

#include "discussion/discussion_agent.h"
#include "discussion/discussion_object_links.h"
#include "rooms/journal/journal_records.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class AgentActivityRegistry;
class AgentWorkingRegistry;

// Who works right now, as the journal's side column lists them, read off the live registries at
// one moment. Changes nothing; main thread (the registries are main-thread objects).
struct JournalRightNowInputs
{
    const AgentWorkingRegistry &working;
    const AgentActivityRegistry &activity;
    const QList<DiscussionAgent> &roster;
    const QHash<QString, DiscussionObjectLinks::Naming> &namings;
    // Canonical ids of the current team; none when no team is current.
    std::optional<QSet<QString>> team;
};

struct JournalRightNow
{
    QList<JournalRightNowEntry> entries; // by name
    std::optional<QString> idleLine; // the online agents of the team who are not working
};

namespace JournalRightNowRules {

JournalRightNow rightNow(const JournalRightNowInputs &inputs, const QDateTime &now);
// The scopes of the agents working at `now`, ascending, repeats kept.
QStringList workingScopeIDs(const AgentWorkingRegistry &working, const QDateTime &now);

} // namespace JournalRightNowRules

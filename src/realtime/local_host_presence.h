#pragma once

#include "discussion/discussion_agent.h"

#include <QSet>

// What this host runs, as host presence last saw it.
struct LocalHostPresence
{
    QSet<QString> liveIDs; // canonical ids of the agents running here
    std::optional<QString> localHostId; // this host's id on the server
    bool hasSynced = false; // a presence sync has completed

    // The roster with the agents this host should run but does not shown offline: the server
    // may still list them online from an earlier session of this host.
    QList<DiscussionAgent> reconcile(const QList<DiscussionAgent> &agents) const;
    // Whether the server says another host runs the agent (false while this host's id is
    // unknown).
    bool hostedElsewhere(const DiscussionAgent &agent) const;
};

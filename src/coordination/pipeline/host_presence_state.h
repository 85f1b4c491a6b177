#pragma once

#include "coordination/delivery/run_coalescer.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

class BugReportRecording;

// What this host remembers of its presence between syncs: the grace of agents that vanished,
// who was stopped on purpose, the ledger's last live set and the ready announcements. One per
// workspace graph, kept by the delivery service. Main thread.
struct HostPresenceState
{
    double interval = 30;
    double graceWindow = 75;
    QHash<QString, QDateTime> absentSince;
    QSet<QString> lastReported;
    QSet<QString> intentionalOffline; // canonical ids
    QSet<QString> endedHere; // canonical ids: their CLI ended by itself
    QSet<QString> lastLedgerIDs;
    QSet<QString> onlineAnnounced; // announced ready (or skipped) since they came online
    QHash<QString, QString> announcedIn; // the room each said it was ready in ("": none)
    QSet<QString> cliReady; // their CLI pane is ready
    QSet<QString> readyPingSuppressed; // announcement skipped for a held human ask
    bool syncing = false;
    RunCoalescer coalescer;

    // The set to report: the observed agents, plus those missing for less than the grace
    // unless stopped on purpose or their CLI ended by itself; a presence-change claim per agent
    // that came or went.
    QSet<QString> reconcile(const QSet<QString> &observed, const QDateTime &now,
                            BugReportRecording *claims = nullptr);
    // In-app agents at their first sync online, CLI agents once their CLI is ready; each is
    // marked announced. A paused agent (canonical ids) waits until it is resumed.
    QStringList readyToAnnounce(const QSet<QString> &inApp, const QSet<QString> &online,
                                const QSet<QString> &paused = {});
};

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Turning a group of participants on or off at once.
enum class ParticipantBulkKind { Wake, Shutdown };

namespace ParticipantBulkAction {

// One shown agent, as the bulk actions see it.
struct Candidate
{
    QString agentID;
    QString displayName;
    bool isOnline = false;
    bool canLaunch = false; // a known CLI kind: it can be started on this computer
    bool isTransitioning = false; // being woken, or busy with a labelled operation
    std::optional<QString> conflictLabel; // already running elsewhere
    bool isServerHosted = false;

    bool operator==(const Candidate &) const = default;
};

// Offline, launchable, not transitioning and not running elsewhere; order kept.
QList<Candidate> wakeTargets(const QList<Candidate> &candidates);
// Online, not transitioning and not hosted by the server; order kept.
QList<Candidate> shutdownTargets(const QList<Candidate> &candidates);

// "Wake 1 agent", "Wake all 3 offline"; none without a target.
std::optional<QString> wakeTitle(const QList<Candidate> &candidates);
// "Shut down 1 agent…", "Shut down 2 running…"; none without a target.
std::optional<QString> shutdownTitle(const QList<Candidate> &candidates);
// The shut-down confirmation's title: "Shut down Ada?" or "Shut down 2 agents?".
QString shutdownDialogTitle(const QList<Candidate> &candidates);
// The shut-down confirmation's body over the shut-down targets.
QString shutdownMessage(const QList<Candidate> &candidates);

// The outcome of waking `started` agents of which `failures` (display names) did not start;
// none when every one started.
std::optional<QString> resultText(int started, const QStringList &failures);

} // namespace ParticipantBulkAction

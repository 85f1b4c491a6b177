#pragma once

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <chrono>

// How long an agent that vanished from this host is still reported present, so a relaunched
// CLI does not flicker offline in the roster.
inline constexpr std::chrono::seconds presenceGraceInterval {75};

struct PresenceGraceResult
{
    QSet<QString> effective; // the agents to report
    QHash<QString, QDateTime> absentSince; // one entry per agent kept by grace
    bool operator==(const PresenceGraceResult &) const = default;
};

// Keeps each previously reported agent that is missing now for `grace` after it was first seen
// missing, unless it was shut down on purpose (`intentionalOffline`, canonical ids).
PresenceGraceResult applyPresenceGrace(const QSet<QString> &lastReported,
                                       const QSet<QString> &current,
                                       const QHash<QString, QDateTime> &absentSince,
                                       const QSet<QString> &intentionalOffline,
                                       const QDateTime &now,
                                       std::chrono::milliseconds grace = presenceGraceInterval);

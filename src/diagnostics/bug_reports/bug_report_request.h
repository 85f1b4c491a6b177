#pragma once

#include "agents/ports/terminal_recorders.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QUuid>

#include <optional>

// A request to open the report-a-problem sheet: what to preselect and the headline to ask with.
struct BugReportRequest
{
    QUuid id = QUuid::createUuid();
    // The subject's id (an agent, a room, a message) as the report sheet names it.
    std::optional<QString> subject;
    std::optional<QUuid> claimID;
    std::optional<QString> headline;

    bool operator==(const BugReportRequest &) const = default;
};
Q_DECLARE_METATYPE(BugReportRequest)

// How the previous run ended, as the crash sentinel found it at launch.
enum class CrashKind { clean, uncleanExit, crashed };

struct CrashEvidence
{
    CrashKind kind = CrashKind::clean;
    QString appVersion;
    QString build;
    double sinceLaunch = 0;
    std::optional<QString> signalName;
    std::optional<QString> backtracePath;
    QList<BugClaim> claims;
};
Q_DECLARE_METATYPE(CrashEvidence)

// The question the report sheet opens with after a run that ended this way.
inline QString crashReportHeadline(CrashKind kind)
{
    switch (kind) {
    case CrashKind::clean:
        return QStringLiteral("Send a report about the last session?");
    case CrashKind::uncleanExit:
        return QStringLiteral("The app didn’t close normally last time. If it wasn’t you "
                              "quitting, a report helps us see why.");
    case CrashKind::crashed:
        break;
    }
    return QStringLiteral(
        "The app closed unexpectedly last time. Send a report so we can see why?");
}

// The app-crash claim made from the evidence at `now`.
inline BugClaim appCrashClaim(const CrashEvidence &evidence, const QDateTime &now)
{
    BugClaim claim;
    claim.id = QUuid::createUuid();
    claim.at = now;
    claim.kind = BugClaimKind::AppCrash;
    claim.summary = QStringLiteral("The previous run of %1 (%2) ended after %3 s")
                        .arg(evidence.appVersion, evidence.build)
                        .arg(qint64(evidence.sinceLaunch));
    claim.detail = evidence.signalName;
    return claim;
}

#pragma once

#include "agents/ports/terminal_recorders.h"
#include "bug_report_subject.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QUuid>

#include <optional>

// A request to open the report-a-problem sheet: what to preselect and the headline to ask with.
struct BugReportRequest
{
    QUuid id = QUuid::createUuid();
    // The item the report is about.
    std::optional<BugReportSubject> subject;
    std::optional<QUuid> claimID;
    std::optional<QString> headline;

    bool operator==(const BugReportRequest &) const = default;
};
Q_DECLARE_METATYPE(BugReportRequest)

// How the previous run ended, as the crash sentinel found it at launch.
enum class CrashKind { Clean, UncleanExit, Crashed };

struct CrashEvidence
{
    CrashKind kind = CrashKind::Clean;
    QString appVersion;
    QString build;
    // Seconds from launch to the last session write, never negative.
    std::optional<double> sinceLaunch;
    std::optional<QString> signalName;
    std::optional<QString> backtracePath;
    QList<BugClaim> claims;
};
Q_DECLARE_METATYPE(CrashEvidence)

// The question the report sheet opens with after a run that ended this way.
inline QString crashReportHeadline(CrashKind kind)
{
    switch (kind) {
    case CrashKind::Clean:
        return QStringLiteral("Send a report about the last session?");
    case CrashKind::UncleanExit:
        return QStringLiteral("The app didn’t close normally last time. If it wasn’t you "
                              "quitting, a report helps us see why.");
    case CrashKind::Crashed:
        break;
    }
    return QStringLiteral(
        "The app closed unexpectedly last time. Send a report so we can see why?");
}

// The app-crash claim made from the evidence at `now`: "the app closed unexpectedly last time",
// its detail the signal, the seconds into the run, the version and the capture's path, joined
// by " · ".
BugClaim appCrashClaim(const CrashEvidence &evidence, const QDateTime &now);

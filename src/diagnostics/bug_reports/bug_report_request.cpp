/*
 * Words the evidence of a bad ending as a claim, skipping the parts the evidence lacks.
 */
#include "bug_report_request.h"

#include <QStringList>

// The claim is dated now, not at the crash. Signal SIGSEGV after 12.4 s in version 1.2, build 34,
// without a backtrace gives "signal SIGSEGV · 12s into the run · v1.2 (34)".
BugClaim appCrashClaim(const CrashEvidence &evidence, const QDateTime &now)
{
    QStringList parts;
    parts.append(evidence.signalName ? QStringLiteral("signal ") + *evidence.signalName
                                     : QStringLiteral("no signal (unclean exit)"));
    if (evidence.sinceLaunch)
        parts.append(QString::asprintf("%.0fs into the run", *evidence.sinceLaunch));
    parts.append(QStringLiteral("v%1 (%2)").arg(evidence.appVersion, evidence.build));
    if (evidence.backtracePath)
        parts.append(*evidence.backtracePath);
    return BugClaim {QUuid::createUuid(),
                     now,
                     BugClaimKind::AppCrash,
                     std::nullopt,
                     QStringLiteral("the app closed unexpectedly last time"),
                     parts.join(QStringLiteral(" · ")),
                     std::nullopt};
}

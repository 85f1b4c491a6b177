/*
 * Copies the evidence buffer and the program's facts into one value and renders it as JSON. The
 * upload and the preview both go through toJson, so they hold the same data and differ only in
 * layout. The terminal output is left out when the copy is made, so no later step has to check the
 * person's choice again.
 */
#include "bug_snapshot.h"

#include "bug_claim.h"
#include "bug_report_buffer.h"
#include "diagnostics/help/help_diagnostics_report.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace {

QJsonArray eventArray(const QList<DebugEvent> &events)
{
    QJsonArray array;
    for (const DebugEvent &event : events)
        array.append(event.toJson());
    return array;
}

} // namespace

// The values are matched to the fields by position, so this list must keep the order of the
// struct's declaration. The lists are held by value, and later records in the buffer don't change
// the snapshot.
BugSnapshot BugSnapshot::of(const BugReportBuffer &buffer, const Facts &facts, const QDateTime &at,
                            const std::optional<QString> &workspaceId,
                            const std::optional<BugReportSubject> &subject, bool includePTY)
{
    return BugSnapshot {at,
                        facts.appVersion,
                        facts.build,
                        facts.osVersion,
                        facts.models,
                        workspaceId,
                        buffer.claims(),
                        subject,
                        buffer.events(),
                        includePTY ? std::optional(buffer.pty()) : std::nullopt};
}

QJsonObject BugSnapshot::toJson() const
{
    QJsonArray claimArray;
    for (const BugClaim &claim : claims)
        claimArray.append(BugClaims::toJson(claim));
    QJsonObject json {{QStringLiteral("at"), debugJSONDate(at)},
                      {QStringLiteral("appVersion"), appVersion},
                      {QStringLiteral("build"), build},
                      {QStringLiteral("osVersion"), osVersion},
                      {QStringLiteral("models"), QJsonArray::fromStringList(models)},
                      {QStringLiteral("claims"), claimArray},
                      {QStringLiteral("events"), eventArray(events)}};
    if (workspaceId)
        json.insert(QStringLiteral("workspaceId"), *workspaceId);
    if (subject)
        json.insert(QStringLiteral("subject"), subject->toJson());
    // Output that was held back leaves no "pty" key at all, while output that was included but
    // empty gives an empty array.
    if (pty)
        json.insert(QStringLiteral("pty"), eventArray(*pty));
    return json;
}

QByteArray BugSnapshot::uploadBytes() const
{
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

QString BugSnapshot::prettyJSON(const BugSnapshot &snapshot)
{
    // A JSON object keeps its keys sorted, so the indented form reads in key order.
    const QByteArray bytes = QJsonDocument(snapshot.toJson()).toJson(QJsonDocument::Indented);
    if (bytes.isEmpty())
        return QStringLiteral("(could not render)");
    return QString::fromUtf8(bytes);
}

// Converted to UTC first: 15:07:09.900 at UTC+1 on 5 March 2026 gives "bug-20260305-140709.json".
// Two times within one second give the same name.
QString BugSnapshot::fileName(const QDateTime &at)
{
    return QStringLiteral("bug-") + at.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"))
        + QStringLiteral(".json");
}

QStringList BugSnapshot::currentModels(const CLIReadinessMap &readiness)
{
    QStringList tools = readiness.keys();
    // Sorted here so that the lines don't depend on the order in which the map returns its keys.
    std::sort(tools.begin(), tools.end());
    QStringList lines;
    for (const QString &tool : tools)
        lines.append(tool + QStringLiteral(": ") + helpReadinessWord(readiness.value(tool)));
    return lines;
}

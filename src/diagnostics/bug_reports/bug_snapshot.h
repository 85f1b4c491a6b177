#pragma once

#include "agents/adapters/cli_readiness_store.h"
#include "agents/ports/terminal_recorders.h"
#include "bug_report_subject.h"
#include "diagnostics/debug_mirror/debug_event.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class BugReportBuffer;

// The JSON file a bug report uploads: the program's facts and everything the evidence buffer
// knows, terminal output only when the person lets it go.
struct BugSnapshot
{
    QDateTime at;
    QString appVersion;
    QString build;
    QString osVersion;
    QStringList models;
    std::optional<QString> workspaceId;
    QList<BugClaim> claims;
    std::optional<BugReportSubject> subject;
    QList<DebugEvent> events;
    std::optional<QList<DebugEvent>> pty;

    // The buffer as it is now, with the program's facts.
    struct Facts
    {
        QString appVersion;
        QString build;
        QString osVersion;
        QStringList models;
    };
    static BugSnapshot of(const BugReportBuffer &buffer, const Facts &facts, const QDateTime &at,
                          const std::optional<QString> &workspaceId,
                          const std::optional<BugReportSubject> &subject, bool includePTY);

    QJsonObject toJson() const;
    // The upload: compact UTF-8.
    QByteArray uploadBytes() const;
    // The preview: indented, keys sorted.
    static QString prettyJSON(const BugSnapshot &snapshot);
    // "bug-20260305-140709.json": the UTC second, its fraction dropped.
    static QString fileName(const QDateTime &at);
    // One line per agent CLI, by tool id: "claude: ready", "codex: not installed"...
    static QStringList currentModels(const CLIReadinessMap &readiness);
};

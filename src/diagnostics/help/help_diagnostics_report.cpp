/*
 * Builds the plain text of a help diagnostics report from values the caller passes in. The report
 * names each tool by its key and takes the word for its state from helpReadinessWord.
 */
#include "help_diagnostics_report.h"

#include "foundation/application_info.h"

#include <algorithm>

QString helpReadinessWord(CLIReadiness readiness)
{
    // There is no default case; a value outside the listed ones falls through to the null string
    // at the end.
    switch (readiness) {
    case CLIReadiness::Missing:
        return QStringLiteral("not installed");
    case CLIReadiness::SignedOut:
        return QStringLiteral("signed out");
    case CLIReadiness::Ready:
        return QStringLiteral("ready");
    case CLIReadiness::UnknownAuth:
        return QStringLiteral("installed");
    case CLIReadiness::CannotRun:
        return QStringLiteral("can\u2019t run");
    }
    return {};
}

QString helpDiagnosticsReport(const ApplicationInfo &info, const QString &systemName,
                              const QString &slug, const CLIReadinessMap &readiness)
{
    const QString version
        = info.value(ApplicationInfo::shortVersionKey).value_or(QStringLiteral("?"));
    const QString build
        = info.value(ApplicationInfo::bundleVersionKey).value_or(QStringLiteral("?"));
    QStringList keys = readiness.keys();
    // Sorting makes equal readiness give equal text, whatever order the map hands out its keys.
    std::sort(keys.begin(), keys.end());
    QStringList tools;
    for (const QString &key : std::as_const(keys))
        tools.append(key + QStringLiteral(": ") + helpReadinessWord(readiness.value(key)));
    // An empty map gets its own words, so the line does not end after the label; otherwise it
    // reads like "a: ready, b: signed out".
    const QString toolsLine
        = tools.isEmpty() ? QStringLiteral("not probed yet") : tools.join(QStringLiteral(", "));
    return QStringList {QStringLiteral("Tallowin ") + version + QStringLiteral(" (") + build + u')',
                        systemName, QStringLiteral("Help page: ") + slug,
                        QStringLiteral("Tools: ") + toolsLine}
        .join(u'\n');
}

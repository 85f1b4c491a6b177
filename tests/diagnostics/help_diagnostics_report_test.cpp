/*
 * Checks the plain text report a user can copy from a help page: application version and build,
 * system, page slug and the state of the command line tools. The application details come from an
 * in-memory lookup, so the expected text can be compared whole.
 */
#include "diagnostics/help/help_diagnostics_report.h"
#include "foundation/application_info.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace help_diagnostics_report_test {
namespace {

ApplicationInfo infoWith(QHash<QString, QString> values)
{
    // The lambda takes its own copy of the hash, as it is kept after this function's parameter is
    // gone. An unknown key gives no value rather than an empty string.
    return ApplicationInfo(QStringLiteral("/nonexistent/tallowin-info.json"),
                           [values](const QString &key) -> std::optional<QString> {
                               if (values.contains(key))
                                   return values.value(key);
                               return std::nullopt;
                           });
}

TEST(HelpDiagnosticsReport, IsFourLinesWithTheToolsSortedByKey)
{
    const ApplicationInfo info = infoWith(
        {{ApplicationInfo::shortVersionKey, "1.4.2"}, {ApplicationInfo::bundleVersionKey, "812"}});
    // The tools are given out of order on purpose, and the report must list them by key from agy
    // to ollama. Together they cover five readiness values, with UnknownAuth worded as plain
    // "installed".
    const CLIReadinessMap readiness {{"ollama", CLIReadiness::Missing},
                                     {"claude", CLIReadiness::Ready},
                                     {"cursor", CLIReadiness::UnknownAuth},
                                     {"codex", CLIReadiness::SignedOut},
                                     {"agy", CLIReadiness::CannotRun}};
    EXPECT_EQ(
        helpDiagnosticsReport(info, "Debian GNU/Linux 12 (bookworm)", "lost-sight", readiness),
        QStringLiteral("Tallowin 1.4.2 (812)\n"
                       "Debian GNU/Linux 12 (bookworm)\n"
                       "Help page: lost-sight\n"
                       "Tools: agy: can\u2019t run, claude: ready, codex: signed out, "
                       "cursor: installed, ollama: not installed"));
}

TEST(HelpDiagnosticsReport, SaysWhatIsMissingAndThatToolsAreNotProbedYet)
{
    // Missing version values each become a question mark. An empty map reads as not probed, which
    // differs from tools that were probed and found missing.
    EXPECT_EQ(helpDiagnosticsReport(infoWith({}), "Linux", "a", {}),
              "Tallowin ? (?)\nLinux\nHelp page: a\nTools: not probed yet");
}

} // namespace
} // namespace help_diagnostics_report_test

#pragma once

#include "agents/adapters/cli_readiness_store.h"

class ApplicationInfo;

// The word the help's diagnostics report gives a tool's readiness.
QString helpReadinessWord(CLIReadiness readiness);

// What "Copy diagnostics" puts on the clipboard: the program's version and build ("?" when the
// info file lacks them), the operating system, the page shown and the tools' readiness sorted
// by key; four lines, no final line break.
QString helpDiagnosticsReport(const ApplicationInfo &info, const QString &systemName,
                              const QString &slug, const CLIReadinessMap &readiness);

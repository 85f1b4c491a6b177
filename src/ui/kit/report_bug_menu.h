#pragma once

#include "agents/ports/terminal_recorders.h"
#include "diagnostics/bug_reports/bug_report_subject.h"

#include <optional>

class QAction;
class QObject;

// The "Report this as a bug" item of context menus. `ReportBugMenuItem` is the program's; this
// default makes no item, for screens composed without it (tests, the kit gallery).
class ReportBugMenu
{
public:
    ReportBugMenu() = default;
    ReportBugMenu(const ReportBugMenu &) = delete;
    ReportBugMenu &operator=(const ReportBugMenu &) = delete;
    virtual ~ReportBugMenu() = default;

    // The menu that makes no item.
    static ReportBugMenu &none()
    {
        static ReportBugMenu nothing;
        return nothing;
    }
    // The item for the subject; its report preselects the newest claim about the subject (of
    // `claimKind` when given). nullptr for none.
    virtual QAction *makeItem(const BugReportSubject &subject,
                              std::optional<BugClaimKind> claimKind, QObject *parent)
    {
        Q_UNUSED(subject)
        Q_UNUSED(claimKind)
        Q_UNUSED(parent)
        return nullptr;
    }
};

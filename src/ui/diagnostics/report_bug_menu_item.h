#pragma once

#include "foundation/hook.h"
#include "ui/kit/report_bug_menu.h"

class BugReportBuffer;
class ShellNotificationHub;
struct BugReportRequest;

// The program's "Report this as a bug" item (the ladybug): it looks up the newest claim about
// the subject in the evidence buffer, brings the application to the front and posts the report
// request ("com.tallowin.shell.reportBug"). Main thread.
class ReportBugMenuItem final : public ReportBugMenu
{
public:
    static inline const QString title = QStringLiteral("Report this as a bug");

    // `activate` brings the application to the front.
    ReportBugMenuItem(const BugReportBuffer &buffer, ShellNotificationHub &hub,
                      Required<void()> activate);

    QAction *makeItem(const BugReportSubject &subject, std::optional<BugClaimKind> claimKind,
                      QObject *parent) override;
    // What the item's action does.
    void requestReport(const BugReportSubject &subject, std::optional<BugClaimKind> claimKind);

private:
    const BugReportBuffer &m_buffer;
    ShellNotificationHub &m_hub;
    Required<void()> m_activate;
};

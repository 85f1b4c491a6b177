/*
 * Makes the menu action that files a bug report about a subject. makeItem() only captures the
 * subject and the claim kind; requestReport() does the work when the action is triggered, from the
 * buffer's claims to the posted notification.
 */
#include "report_bug_menu_item.h"

#include "app/shell_notifications.h"
#include "diagnostics/bug_reports/bug_report_buffer.h"
#include "diagnostics/bug_reports/bug_report_request.h"
#include "ui/kit/icons.h"
#include "ui/kit/tokens.h"

#include <QAction>
#include <QApplication>
#include <QIcon>

ReportBugMenuItem::ReportBugMenuItem(const BugReportBuffer &buffer, ShellNotificationHub &hub,
                                     Required<void()> activate)
    : m_buffer(buffer)
    , m_hub(hub)
    , m_activate(std::move(activate))
{ }

QAction *ReportBugMenuItem::makeItem(const BugReportSubject &subject,
                                     std::optional<BugClaimKind> claimKind, QObject *parent)
{
    auto *action = new QAction(title, parent);
    // In the ink of the menu it goes into, so it reads on a dark menu as on a light one.
    const auto *menu = qobject_cast<const QWidget *>(parent);
    const QPalette palette = menu ? menu->palette() : QApplication::palette();
    action->setIcon(QIcon(kitIconPixmap(QStringLiteral("ladybug"), 16,
                                        palette.color(QPalette::Active, QPalette::Text), 2)));
    action->setObjectName(QStringLiteral("reportBug"));
    // The claims are searched on the click, so one recorded while the menu was open still counts.
    // The connection ends with the action, but the lambda uses `this`, so the provider must
    // outlive its actions.
    QObject::connect(action, &QAction::triggered, action,
                     [this, subject, claimKind] { requestReport(subject, claimKind); });
    return action;
}

void ReportBugMenuItem::requestReport(const BugReportSubject &subject,
                                      std::optional<BugClaimKind> claimKind)
{
    BugReportRequest request;
    request.subject = subject;
    // Without a matching claim the request still goes out, with no claim id set.
    if (const std::optional<BugClaim> claim = subject.matchingClaim(claimKind, m_buffer.claims()))
        request.claimID = claim->id;
    // The application comes to the front before the request is posted.
    m_activate();
    m_hub.post(ShellNotification::reportBug, ShellNotification::reportBugPayload(request));
}

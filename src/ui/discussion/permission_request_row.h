#pragma once

#include "discussion/permission_asks.h"
#include "discussion/permission_decision.h"
#include "tallowin_kit/clock.h"
#include "ui/discussion/models/permission_request_models.h"
#include "ui/discussion/permission_chrome.h"

#include <QCoroTask>
#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QLabel;
class ReportBugMenu;
class QPushButton;
class QTextEdit;
class TWSymbolView;
class TWText;
class WorkspaceRosterStore;

// One agent's permission request inline in the conversation: "Approve" and a two-step "Deny"
// while it is open, its outcome once it is settled. It records nothing itself: its host's
// handler sends the decision; the server's outcome arrives through `setDecision`.
class PermissionRequestRow final : public QWidget
{
    Q_OBJECT
public:
    // Sends an option ("approve" or "deny") with its reason.
    using OnDecide = std::function<QCoro::Task<PermissionDecisionResult>(
        QString option, std::optional<QString> reason)>;

    PermissionRequestRow(ParsedPermissionRequest parsed, std::optional<PermissionDecision> decision,
                         std::optional<QDateTime> createdAt, OnDecide onDecide,
                         const WorkspaceRosterStore &roster, const TallowinKit::Clock &clock,
                         ReportBugMenu &reports, QWidget *parent = nullptr);

    const ParsedPermissionRequest &parsed() const { return m_parsed; }
    void setDecision(std::optional<PermissionDecision> decision);
    const std::optional<PermissionDecision> &decision() const { return m_decision; }
    PermissionRowState state() const;
    bool showsReason() const { return m_decisions.showsReason(); }
    bool failed() const { return m_decisions.failed(); }
    bool expanded() const { return m_expanded; }
    QString agentChipText() const;

    void pressApprove();
    // The first press opens the reason entry; the next sends "deny".
    void pressDeny();
    void toggleDetails();

    QPushButton *button(const QString &option) const;
    QPushButton *detailsToggle() const { return m_toggle; }
    QTextEdit *reasonField() const { return m_decisions.reasonField(); }
    QLabel *detailText() const;
    QLabel *failureLine() const;
    QWidget *outcomeLine() const { return m_outcome; }
    QString outcomeText() const;

public Q_SLOTS:
    // Redraws from the inputs, the view state and the current time.
    void refresh();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> submit(QString option);

    ParsedPermissionRequest m_parsed;
    std::optional<PermissionDecision> m_decision;
    OnDecide m_onDecide;
    const WorkspaceRosterStore &m_roster;
    const TallowinKit::Clock &m_clock;
    // The context menu's "Report this as a bug" item comes from here.
    ReportBugMenu &m_reports;
    PermissionDecisions m_decisions;
    std::optional<PermissionLocalOutcome> m_local;
    bool m_expanded = false;
    bool m_refreshing = false;

    QLabel *m_chip = nullptr;
    QPushButton *m_toggle = nullptr;
    TWText *m_detail = nullptr;
    QWidget *m_controls = nullptr;
    PermissionDecisionButton *m_approve = nullptr;
    PermissionDecisionButton *m_deny = nullptr;
    TWText *m_failure = nullptr;
    QWidget *m_outcome = nullptr;
    QBoxLayout *m_outcomeLayout = nullptr;
    QString m_outcomeText;
};

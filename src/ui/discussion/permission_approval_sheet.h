#pragma once

#include "discussion/permission_request.h"
#include "ui/discussion/permission_chrome.h"
#include "ui/kit/status_views.h"

#include <QCoroTask>
#include <QDialog>

#include <functional>
#include <optional>

class HelpLinks;
class QLabel;
class QPushButton;
class QTextEdit;
class TWText;
class WorkspaceRosterStore;

// The pill tone of a request's risk: error for exactly "high", neutral for exactly "low",
// warning for anything else.
TWStatus permissionRiskStatus(const QString &risk);

// One permission request in a window-modal sheet: allow it once, allow it and stop asking, or
// deny it with an optional reason. The person cannot dismiss it; its presenter closes it.
class PermissionApprovalSheet final : public QDialog
{
    Q_OBJECT
public:
    static constexpr int sheetWidth = 460;
    static constexpr int detailMaxHeight = 160;

    // Sends a decision with its reason; true when it was recorded.
    using OnDecide
        = std::function<QCoro::Task<bool>(QString decision, std::optional<QString> reason)>;

    PermissionApprovalSheet(PermissionRequest request, OnDecide onDecide,
                            const WorkspaceRosterStore &roster, HelpLinks &help,
                            QWidget *parent = nullptr);

    const PermissionRequest &request() const { return m_request; }
    // The decision being sent, none while idle.
    const std::optional<QString> &submitting() const { return m_decisions.sending(); }
    bool showsReason() const { return m_decisions.showsReason(); }
    bool failed() const { return m_decisions.failed(); }
    QString agentTag() const;

    // "Deny" shows the reason field first; sending follows a second press.
    void pressDeny();
    void submit(const QString &decision);
    // Closes the sheet for good; only its presenter does.
    void dismiss();

    QPushButton *button(const QString &decision) const;
    QTextEdit *reasonField() const { return m_decisions.reasonField(); }
    QTextEdit *detailView() const { return m_detail; }
    QLabel *failureLine() const { return m_failureLine; }

    void reject() override;

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> doSubmit(QString decision);
    void refresh();
    void fitDetail();

    PermissionRequest m_request;
    OnDecide m_onDecide;
    const WorkspaceRosterStore &m_roster;
    PermissionDecisions m_decisions;
    bool m_dismissing = false;
    bool m_refreshing = false;
    QLabel *m_agentTag = nullptr;
    QTextEdit *m_detail = nullptr;
    QLabel *m_failureLine = nullptr;
    PermissionDecisionButton *m_deny = nullptr;
    PermissionDecisionButton *m_allow = nullptr;
};

#pragma once

#include "foundation/hook.h"
#include "installers/sources/sources_view_model.h"
#include "ui/kit/status_views.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

class QAbstractButton;
class SourceApprovalPresenter;
class QPushButton;
class QVBoxLayout;
class TWPrivacySignalView;
class TWStatusPill;
class TWText;

// One AI tool of the sources list: its name, state and detail line, the error of its last
// action, and its buttons. Updated through `setRow`.
class SourceRowView final : public QWidget
{
    Q_OBJECT
public:
    SourceRowView(const SourceRow &row, const std::optional<QString> &error,
                  Required<QDateTime()> now, QWidget *parent = nullptr);

    void setRow(const SourceRow &row, const std::optional<QString> &error);
    const SourceRow &row() const { return m_row; }

    // "Verified 5 minutes ago · Active 2 hours ago · helper 1.2.0" and the like.
    static QString detailText(const SourceRow &row, const QDateTime &now);

    QPushButton *primaryButton() const { return m_primary; }
    QPushButton *disconnectButton() const { return m_disconnect; }
    TWText *errorLine() const { return m_error; }
    TWText *detailLine() const { return m_detail; }
    TWText *cachedMark() const { return m_cached; }
    TWStatusPill *pill() const { return m_pill; }

Q_SIGNALS:
    void primaryClicked();
    void disconnectClicked();

private:
    SourceRow m_row;
    Required<QDateTime()> m_now;
    TWText *m_name;
    TWStatusPill *m_pill;
    TWText *m_cached;
    TWText *m_detail;
    TWText *m_error;
    QPushButton *m_primary;
    QPushButton *m_disconnect;
};

// The window-modal sheet that lists a pending plan's changes and applies them only when the
// person approves. A failed approval shows its text above the buttons and the sheet stays.
class SourceApprovalSheet final : public QDialog
{
    Q_OBJECT
public:
    static constexpr int sheetWidth = 460;

    SourceApprovalSheet(const SourcesViewModel::PendingPlan &pending, bool developmentBuild,
                        QWidget *parent);

    const SourcesViewModel::PendingPlan &pending() const { return m_pending; }
    void setFailure(const std::optional<QString> &text);
    void setBusy(bool busy);

    QAbstractButton *revokeSwitch() const { return m_revoke; }
    QPushButton *approveButton() const { return m_approve; }
    QPushButton *cancelButton() const { return m_cancel; }
    TWText *failureLine() const { return m_failure; }
    TWText *developmentWarning() const { return m_devWarning; }
    // The summary and path of every change that does something, in the plan's order.
    QStringList changeLines() const;

Q_SIGNALS:
    void approveClicked(bool revoke);

private:
    SourcesViewModel::PendingPlan m_pending;
    QAbstractButton *m_revoke = nullptr;
    QPushButton *m_approve;
    QPushButton *m_cancel;
    TWText *m_failure;
    TWText *m_devWarning = nullptr;
    QStringList m_changeLines;
};

// The Connections pane's list of the AI tools connected to the workspace: a header with the
// freshness of the list, one row per tool and the explanation below. It refreshes its model
// each time it is shown and, while it is on screen, brings up the approval sheet of a plan that
// waits.
class SourcesView final : public QWidget
{
    Q_OBJECT
public:
    struct Services
    {
        // Whether the tool holds a workspace credential: a disconnect offers to revoke it.
        Required<bool(ClientID)> hasCredential;
        // Shows a file in the file manager ("Grant access").
        Required<void(const QString &path)> showInFileManager;
        // The program runs from its build tree, not the installed one.
        bool developmentBuild = false;
        Required<QDateTime()> now;
    };

    SourcesView(SourcesViewModel &model, Services services, QWidget *parent = nullptr);
    ~SourcesView() override;

    SourcesViewModel *model() const { return m_model; }
    // Follows another workspace's model; refreshes it when shown.
    void setModel(SourcesViewModel &model);
    // The row of a tool, none before the first refresh.
    SourceRowView *rowView(ClientID client) const;
    SourceApprovalSheet *sheet() const;
    TWText *updatedNote() const { return m_updated; }
    TWPrivacySignalView *offlineNote() const { return m_offline; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void follow();
    void updateRows();
    void updateHeader();
    void runPrimary(ClientID client);
    QCoro::Task<> requestDisconnect(ClientID client);
    QCoro::Task<> requestRepair(ClientID client);

    QPointer<SourcesViewModel> m_model; // replaced with the workspace
    Services m_services;
    QVBoxLayout *m_list;
    QWidget *m_card;
    TWText *m_updated;
    TWPrivacySignalView *m_offline;
    std::map<ClientID, SourceRowView *> m_rows;
    std::map<ClientID, QWidget *> m_dividers;
    SourceApprovalPresenter *m_approvals;
};

// The kit's colour of a state's tone.
TWStatus sourceToneStatus(SourceTone tone);

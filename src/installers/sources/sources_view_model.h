#pragma once

#include "installers/install_plan.h"
#include "installers/sources/source_values.h"
#include "installers/sources/source_verification_store.h"
#include "installers/sources/sources_service_rules.h"
#include "installers/sources/sources_viewing.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

class SourcesService;
class PlanDecisionBell;

// The sources view of one workspace: a row per AI tool, the last live check of each, and the
// person's actions on a tool. Changes to a tool's files wait as a pending plan until the person
// approves them; one plan per tool waits, the oldest is shown first. Main thread.
class SourcesViewModel final
    : public QObject
    , public SourcesViewing
{
    Q_OBJECT
    Q_PROPERTY(bool isOffline READ isOffline NOTIFY isOfflineChanged)
    Q_PROPERTY(QDateTime lastRefreshed READ lastRefreshedOrNull NOTIFY lastRefreshedChanged)
public:
    // A change plan waiting for the person's approval.
    struct PendingPlan
    {
        // Connect: the tool's files hold nothing of ours yet; Repair: they hold something that
        // differs from what they should.
        enum class Kind { Connect, Repair, Disconnect };

        QUuid id;
        ClientID client = ClientID::Claude;
        Kind kind = Kind::Repair;
        ConfigPlan plan;
        bool offerRevoke = false; // false for every repair

        bool operator==(const PendingPlan &) const = default;
    };

    // `service` must outlive the model. An empty workspace id means none is selected.
    SourcesViewModel(SourcesService &service, QString workspaceId, std::function<QDateTime()> now,
                     SourceVerificationStore store, QObject *parent = nullptr);
    ~SourcesViewModel() override;

    const QList<SourceRow> &sourceRows() const { return m_rows; }
    bool isOffline() const { return m_offline; }
    const std::optional<QDateTime> &lastRefreshed() const { return m_lastRefreshed; }
    // The oldest waiting plan, none when nothing waits.
    std::optional<PendingPlan> pendingApproval() const;
    const std::map<ClientID, QString> &actionError() const { return m_actionError; }
    std::optional<QString> actionError(ClientID client) const;
    const std::map<ClientID, SourceVerification> &verifications() const { return m_verifications; }
    const QString &workspaceId() const { return m_workspaceId; }
    SourcesService &service() const { return *m_service; }

    // Rebuilds the rows from the service; never fails.
    QCoro::Task<> refresh() override;
    // Provisions the tool's credential and asks for its repair plan; verifies at once when its
    // files already match. Failures land in `actionError` and the verifications.
    QCoro::Task<> connect(ClientID client) override;
    // Resumes once the tool has no plan waiting and none being approved; a caller still waiting
    // resumes on the next turn of the event loop after the model went.
    QCoro::Task<> decided(ClientID client) override;
    QList<SourcesViewing::Row> rows() const override;

    // Queues the tool's repair plan when it changes anything (replacing a plan the tool
    // already waits with), as a connection when the tool was not configured. Fails with the
    // service's error, changing nothing.
    QCoro::Task<std::optional<SourcesError>> requestRepair(ClientID client);
    // Queues the tool's removal plan, even when none of its changes is effective.
    QCoro::Task<std::optional<SourcesError>> requestDisconnect(ClientID client, bool offerRevoke);
    // Applies the shown plan; with `revoke` a disconnect also retires the tool's credential.
    // On failure the plan stays shown.
    QCoro::Task<std::optional<SourcesError>> approvePending(bool revoke);
    // The person cancelled or dismissed the sheet of the shown plan; the next one comes up.
    void dismissPending();
    // One sheet shows the waiting plans however many places could: the first presenter to ask
    // shows them until it lets go, and the others follow `pendingApprovalChanged` to ask again.
    bool presentsApproval(const QObject *presenter);
    void endPresentingApproval(const QObject *presenter);
    QCoro::Task<> verify(ClientID client);
    // A failed Repair or Disconnect request, shown in the tool's error line until its next
    // connect or successful check.
    void reportActionFailure(ClientID client, const SourcesError &error);
    // Verifies each tool whose row is configured but unverified, one after another.
    QCoro::Task<> verifyUnverified();
    // Removes this program's entries from every tool without asking; one line per failure.
    QCoro::Task<QStringList> disconnectAll();

Q_SIGNALS:
    void rowsChanged();
    void isOfflineChanged();
    void lastRefreshedChanged();
    void pendingApprovalChanged();
    void actionErrorChanged();

private:
    QDateTime lastRefreshedOrNull() const { return m_lastRefreshed.value_or(QDateTime()); }
    void setActionError(ClientID client, std::optional<QString> text);
    void saveVerifications();
    void enqueue(PendingPlan plan);
    void removePlan(const QUuid &id);
    SourceVerification verificationOf(ClientID client) const;
    QCoro::Task<> recordConnectFailure(ClientID client, SourcesError error);
    bool awaitsDecision(ClientID client) const;
    // Resumes, on the next turn of the event loop, whoever waits for a tool now decided.
    void settleDecisions();

    SourcesService *m_service;
    QString m_workspaceId;
    std::function<QDateTime()> m_now;
    SourceVerificationStore m_store;
    std::map<ClientID, SourceVerification> m_verifications;
    QList<SourceRow> m_rows;
    bool m_offline = false;
    std::optional<QDateTime> m_lastRefreshed;
    std::deque<PendingPlan> m_pending;
    std::map<ClientID, QString> m_actionError;
    // The tools on this computer at the last refresh or check.
    std::set<ClientID> m_installed;
    // Each read of a tool's files takes the next ticket; a row keeps the ticket of the read it
    // shows, and a read that ends after a later one has been placed leaves the row alone (a
    // refresh begun before a connect would otherwise undo it).
    quint64 m_reads = 0;
    std::map<ClientID, quint64> m_rowRead;
    // Whether a read holding `ticket` may place its tool's row: none later has.
    bool placesRow(ClientID client, quint64 ticket);
    // The tools whose approved plan is still being applied and checked.
    std::multiset<ClientID> m_approving;
    const QObject *m_approvalPresenter = nullptr;
    std::shared_ptr<PlanDecisionBell> m_decisionBell;
};

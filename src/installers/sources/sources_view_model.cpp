/*
 * Keeps one workspace's rows, check results and queue of plans, and runs the actions on a tool as
 * coroutines over the service. A connect stores the credential and queues a repair plan; the live
 * check follows once approvePending has applied it, or at once when nothing waits. The model may
 * go while a coroutine is suspended, so each holds a QPointer and tests it before touching members
 * again. Refreshes and checks can overlap, and numbered reads decide whose row stays. Callers of
 * decided() sleep on a bell that can outlive the model.
 */
#include "sources_view_model.h"

#include "installers/client_installer.h"
#include "installers/sources/sources_service.h"
#include "memory/workspace_source_activity.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <coroutine>
#include <utility>
#include <vector>

// Resumes, on a later turn of the event loop, everyone who waited when it rang: never from inside
// the change that rang it (a resumed caller may start the next connect), each waiter once. It
// outlives the model while anyone still waits on it, so a model going ends their wait too. Not
// a signal awaited through QCoro: two rings before the loop turns would queue two resumptions of
// one wait, the second into a waiter already gone.
class PlanDecisionBell final : public QObject
{
    Q_OBJECT
public:
    void ring()
    {
        // Rings before the timer fires fold into one: removePlan followed by settled() in the same
        // turn wakes each waiter once.
        if (m_ringing)
            return;
        m_ringing = true;
        // The bell is the timer's context object, so if nobody holds the bell any more the
        // callback is dropped with it.
        QTimer::singleShot(0, this, [this] {
            m_ringing = false;
            std::vector<std::coroutine_handle<>> waiting;
            // The list is emptied before anyone resumes. A waiter that finds its tool still
            // undecided adds itself again and is kept for the next ring, without disturbing the
            // loop below.
            waiting.swap(m_waiting);
            // A resumed waiter may let the last hold on the bell go: nothing of it is touched
            // after the first resume.
            for (const std::coroutine_handle<> handle : waiting)
                handle.resume();
        });
    }

    auto operator co_await()
    {
        struct Awaiter
        {
            // A plain reference is enough because decided() holds a shared pointer to the bell for
            // as long as it is suspended.
            PlanDecisionBell &bell;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> handle) { bell.m_waiting.push_back(handle); }
            void await_resume() const noexcept { }
        };
        return Awaiter {*this};
    }

private:
    std::vector<std::coroutine_handle<>> m_waiting;
    bool m_ringing = false;
};

// The initialisers read members, not the moved-from parameters, so m_workspaceId and m_store must
// stay declared before m_verifications. Saved checks are loaded here, while the rows stay empty
// until the first refresh.
SourcesViewModel::SourcesViewModel(SourcesService &service, QString workspaceId,
                                   std::function<QDateTime()> now, SourceVerificationStore store,
                                   QObject *parent)
    : QObject(parent)
    , m_service(&service)
    , m_workspaceId(std::move(workspaceId))
    , m_now(std::move(now))
    , m_store(std::move(store))
    , m_verifications(m_store.load(m_workspaceId))
    , m_decisionBell(std::make_shared<PlanDecisionBell>())
{ }

// Without this ring a suspended decided() would never resume. The bell answers on a later turn,
// when the waiter's QPointer already reads null.
SourcesViewModel::~SourcesViewModel()
{
    // Whoever still waits resumes once the model is gone and finds it gone.
    settleDecisions();
}

bool SourcesViewModel::awaitsDecision(ClientID client) const
{
    // Both places count: approvePending takes the plan out of the queue before its refresh and
    // check, and during that time only m_approving shows that the tool is still busy.
    return m_approving.contains(client)
        || std::any_of(m_pending.begin(), m_pending.end(),
                       [client](const PendingPlan &p) { return p.client == client; });
}

void SourcesViewModel::settleDecisions()
{
    m_decisionBell->ring();
}

QCoro::Task<> SourcesViewModel::decided(ClientID client)
{
    QPointer<SourcesViewModel> self(this);
    // Held by the wait, so the bell the model rings as it goes is still there to hear.
    const std::shared_ptr<PlanDecisionBell> bell = m_decisionBell;
    // The bell does not say which tool was decided, so the condition is tested after every ring. A
    // ring for another tool just sends this caller back to waiting, and with nothing to wait for
    // it returns without suspending.
    while (self && self->awaitsDecision(client))
        co_await *bell;
}

std::optional<SourcesViewModel::PendingPlan> SourcesViewModel::pendingApproval() const
{
    if (m_pending.empty())
        return std::nullopt;
    return m_pending.front();
}

bool SourcesViewModel::presentsApproval(const QObject *presenter)
{
    // The holder may ask again and still gets true. The pointer is not cleared when a presenter is
    // destroyed, so the holder must call endPresentingApproval before it goes.
    if (m_approvalPresenter && m_approvalPresenter != presenter)
        return false;
    m_approvalPresenter = presenter;
    return true;
}

void SourcesViewModel::endPresentingApproval(const QObject *presenter)
{
    if (m_approvalPresenter != presenter)
        return;
    m_approvalPresenter = nullptr;
    // The queue itself has not changed; the signal tells the other presenters that the place is
    // free to ask for.
    Q_EMIT pendingApprovalChanged();
}

std::optional<QString> SourcesViewModel::actionError(ClientID client) const
{
    const auto found = m_actionError.find(client);
    if (found == m_actionError.end())
        return std::nullopt;
    return found->second;
}

QList<SourcesViewing::Row> SourcesViewModel::rows() const
{
    QList<Row> rows;
    for (const SourceRow &row : m_rows) {
        const bool connected = row.state.kind == SourceConnectionState::Kind::Connected;
        QString problem;
        // A connected row shows no problem even if an error is still recorded. Otherwise the
        // latest action error wins over the reason of a failed check.
        if (!connected) {
            const SourceVerification verification = verificationOf(row.client);
            if (const std::optional<QString> error = actionError(row.client))
                problem = *error;
            else if (verification.kind == SourceVerification::Kind::Failed)
                problem = verification.reason;
        }
        rows.append({row.client, connected, m_installed.contains(row.client), problem});
    }
    return rows;
}

SourceVerification SourcesViewModel::verificationOf(ClientID client) const
{
    const auto found = m_verifications.find(client);
    return found == m_verifications.end() ? SourceVerification::never() : found->second;
}

void SourcesViewModel::setActionError(ClientID client, std::optional<QString> text)
{
    const auto found = m_actionError.find(client);
    if (!text) {
        if (found == m_actionError.end())
            return;
        m_actionError.erase(found);
    } else {
        // Setting the same text again sends no signal.
        if (found != m_actionError.end() && found->second == *text)
            return;
        m_actionError[client] = *text;
    }
    Q_EMIT actionErrorChanged();
}

void SourcesViewModel::reportActionFailure(ClientID client, const SourcesError &error)
{
    setActionError(client, m_service->sourcesErrorMessage(error));
}

void SourcesViewModel::saveVerifications()
{
    m_store.save(m_verifications, m_workspaceId);
}

void SourcesViewModel::enqueue(PendingPlan plan)
{
    const auto same
        = std::find_if(m_pending.begin(), m_pending.end(),
                       [&plan](const PendingPlan &p) { return p.client == plan.client; });
    // Worked out before the queue changes: push_back invalidates deque iterators, and the queue
    // would no longer be empty. With plans for A and B waiting, a new plan for B or C sends no
    // signal, while one for A does.
    const bool shownChanges = m_pending.empty() || same == m_pending.begin();
    if (same != m_pending.end())
        *same = std::move(plan);
    else
        m_pending.push_back(std::move(plan));
    if (shownChanges)
        Q_EMIT pendingApprovalChanged();
}

void SourcesViewModel::removePlan(const QUuid &id)
{
    // Looked up by id, not by position or tool, because the plan may have been dismissed or
    // replaced while it was being applied; then nothing is removed.
    const auto found = std::find_if(m_pending.begin(), m_pending.end(),
                                    [&id](const PendingPlan &p) { return p.id == id; });
    if (found == m_pending.end())
        return;
    const bool shown = found == m_pending.begin();
    m_pending.erase(found);
    if (shown)
        Q_EMIT pendingApprovalChanged();
    settleDecisions();
}

void SourcesViewModel::dismissPending()
{
    if (m_pending.empty())
        return;
    // If this plan is already being applied, that work goes on, and m_approving keeps the tool's
    // waiters waiting until it ends.
    m_pending.pop_front();
    Q_EMIT pendingApprovalChanged();
    settleDecisions();
}

QCoro::Task<> SourcesViewModel::refresh()
{
    QPointer<SourcesViewModel> self(this);
    SourcesService *service = m_service;
    auto activity = co_await service->sourceActivity(m_workspaceId);
    if (!self)
        co_return;
    std::map<ClientID, WorkspaceSourceActivityDTO> records;
    bool offline = false;
    // Only an offline failure is remembered. After another failure the records are empty, and
    // activity is derived as for a tool without a record.
    if (activity)
        records = groupSourceActivity(activity.value());
    else
        offline = activity.error().kind() == APIError::Kind::Offline;
    // Taken once, so the activity of every row is measured against the same moment.
    const QDateTime now = m_now();
    const std::optional<QString> version = service->helperVersion();
    QList<SourceRow> rows;
    std::set<ClientID> installed;
    std::map<ClientID, quint64> tickets;
    for (const ClientID client : allClientIDs) {
        // The ticket is taken before the read it numbers, so a check that starts during this wait
        // gets a higher one and wins over this row.
        tickets[client] = ++m_reads;
        const ClientInstallStatus status = co_await service->configurationStatus(client);
        if (!self)
            co_return;
        const std::optional<QString> installPath = service->detectedInstallPath(client);
        if (installPath)
            installed.insert(client);
        const bool credential = service->hasCredential(client);
        const SourceVerification verification = verificationOf(client);
        SourceRow row;
        row.client = client;
        row.state = deriveSourceConnectionState(status, installPath, verification, credential);
        row.helperVersion = version;
        row.workspaceId = m_workspaceId;
        row.lastVerified = verification.lastVerified();
        row.fromCache = offline;
        const auto previous
            = std::find_if(m_rows.begin(), m_rows.end(),
                           [client](const SourceRow &r) { return r.client == client; });
        // Offline keeps the activity last shown; a tool without an earlier row gets activity
        // derived from no record.
        if (offline && previous != m_rows.end()) {
            row.activity = previous->activity;
        } else {
            const auto record = records.find(client);
            row.activity = deriveSourceActivity(
                record == records.end() ? std::nullopt
                                        : std::optional<WorkspaceSourceActivityDTO>(record->second),
                now);
        }
        rows.append(std::move(row));
    }
    // A tool checked since this refresh read its files keeps what that check placed (its state,
    // when it was verified, whether it is installed); the activity read here is still the newest.
    for (SourceRow &row : rows) {
        // No wait lies between here and storing the rows, so no check can slip in. Say this
        // refresh read a tool with ticket 3 and a check has since placed ticket 9: the check's
        // state is copied over this row.
        if (placesRow(row.client, tickets.at(row.client)))
            continue;
        const auto placed
            = std::find_if(m_rows.cbegin(), m_rows.cend(),
                           [&row](const SourceRow &r) { return r.client == row.client; });
        if (placed == m_rows.cend())
            continue;
        row.state = placed->state;
        row.lastVerified = placed->lastVerified;
        if (m_installed.contains(row.client))
            installed.insert(row.client);
        else
            installed.erase(row.client);
    }
    // Rows, installed tools and the offline flag are all stored before the first signal, so a slot
    // reading the model sees them in step.
    const bool offlineChanged = m_offline != offline;
    m_offline = offline;
    const bool rowsDiffer = m_rows != rows || m_installed != installed;
    m_rows = std::move(rows);
    m_installed = std::move(installed);
    if (rowsDiffer)
        Q_EMIT rowsChanged();
    if (offlineChanged)
        Q_EMIT isOfflineChanged();
    if (!offline) {
        m_lastRefreshed = now;
        Q_EMIT lastRefreshedChanged();
    }
}

QCoro::Task<> SourcesViewModel::recordConnectFailure(ClientID client, SourcesError error)
{
    const QString text = m_service->sourcesErrorMessage(error);
    // Recorded both as a failed check, which is saved, and as an action error, which lives only in
    // memory. It must be set before the refresh, which derives the row's state from it.
    m_verifications[client] = SourceVerification::failed(m_now(), text);
    setActionError(client, text);
    saveVerifications();
    co_await refresh();
}

QCoro::Task<> SourcesViewModel::connect(ClientID client)
{
    QPointer<SourcesViewModel> self(this);
    // An old error goes away as soon as a new attempt begins, not when it succeeds.
    setActionError(client, std::nullopt);
    if (auto failure = co_await m_service->provisionCredential(client)) {
        if (self)
            co_await recordConnectFailure(client, *failure);
        co_return;
    }
    if (!self)
        co_return;
    if (auto failure = co_await requestRepair(client)) {
        if (self)
            co_await recordConnectFailure(client, *failure);
        co_return;
    }
    if (!self)
        co_return;
    // requestRepair returns no error both when it queued a plan and when nothing needed changing,
    // so the queue tells which. With a plan waiting, the check is left to approvePending.
    const bool waiting = std::any_of(m_pending.begin(), m_pending.end(),
                                     [client](const PendingPlan &p) { return p.client == client; });
    if (!waiting)
        co_await verify(client);
}

QCoro::Task<std::optional<SourcesError>> SourcesViewModel::requestRepair(ClientID client)
{
    QPointer<SourcesViewModel> self(this);
    auto plan = co_await m_service->repairPlan(client);
    // The error is local to this coroutine, so it can be returned even when the model is gone.
    if (!plan)
        co_return plan.error();
    if (!self)
        co_return std::nullopt;
    if (!plan.value().hasEffectiveChanges())
        co_return std::nullopt;
    const auto row = std::find_if(m_rows.cbegin(), m_rows.cend(),
                                  [client](const SourceRow &r) { return r.client == client; });
    // A tool without a row, as before the first refresh, counts as a first connection. This only
    // picks the kind; the plan is the same.
    const bool firstConnection = row == m_rows.cend()
        || row->state.kind == SourceConnectionState::Kind::DetectedNotConfigured
        || row->state.kind == SourceConnectionState::Kind::NotInstalled;
    enqueue({QUuid::createUuid(), client,
             firstConnection ? PendingPlan::Kind::Connect : PendingPlan::Kind::Repair,
             std::move(plan).value(), false});
    co_return std::nullopt;
}

QCoro::Task<std::optional<SourcesError>> SourcesViewModel::requestDisconnect(ClientID client,
                                                                             bool offerRevoke)
{
    QPointer<SourcesViewModel> self(this);
    auto plan = co_await m_service->disconnectPlan(client);
    if (!plan)
        co_return plan.error();
    if (!self)
        co_return std::nullopt;
    // This replaces a connect or repair plan the tool already waits with, since the queue holds
    // one plan per tool.
    enqueue({QUuid::createUuid(), client, PendingPlan::Kind::Disconnect, std::move(plan).value(),
             offerRevoke});
    co_return std::nullopt;
}

QCoro::Task<std::optional<SourcesError>> SourcesViewModel::approvePending(bool revoke)
{
    if (m_pending.empty())
        co_return std::nullopt;
    QPointer<SourcesViewModel> self(this);
    // A copy, because the queue can change during the waits below.
    const PendingPlan pending = m_pending.front();
    // Applied once: a second approval of the plan being applied changes nothing.
    if (m_approving.contains(pending.client))
        co_return std::nullopt;
    SourcesService *service = m_service;
    // Whoever waits for the tool's decision waits until its check is done too, or until the
    // failure that leaves the plan waiting.
    m_approving.insert(pending.client);
    // Has to run on every way out while the model lives, or the tool would count as busy for good
    // and decided() would not return. Once the model is gone its destructor has already rung the
    // bell.
    const auto settled = [self, client = pending.client] {
        if (!self)
            return;
        self->m_approving.erase(self->m_approving.find(client));
        self->settleDecisions();
    };
    if (auto failure = co_await service->applyPlan(pending.plan)) {
        settled();
        co_return failure;
    }
    if (!self)
        co_return std::nullopt;
    if (pending.kind == PendingPlan::Kind::Disconnect) {
        if (revoke) {
            // The files are already changed at this point. If revoking fails the plan stays
            // queued, so another approval applies it again before it retries the revoke.
            if (auto failure = co_await service->revokeCredential(m_workspaceId, pending.client)) {
                settled();
                co_return failure;
            }
            if (!self)
                co_return std::nullopt;
        }
        m_verifications.erase(pending.client);
    } else {
        // The earlier check was made against the old files, so its result no longer counts.
        m_verifications[pending.client] = SourceVerification::never();
    }
    saveVerifications();
    // The next plan can come up now, while m_approving still holds this tool's waiters until the
    // check below is done.
    removePlan(pending.id);
    co_await refresh();
    if (self && pending.kind != PendingPlan::Kind::Disconnect)
        co_await verify(pending.client);
    settled();
    co_return std::nullopt;
}

QCoro::Task<> SourcesViewModel::verify(ClientID client)
{
    QPointer<SourcesViewModel> self(this);
    SourcesService *service = m_service;
    const SourceVerification result = co_await service->verifyConnection(client);
    if (!self)
        co_return;
    m_verifications[client] = result;
    // A result of kind Never neither sets nor clears the error.
    if (result.kind == SourceVerification::Kind::Verified)
        setActionError(client, std::nullopt);
    else if (result.kind == SourceVerification::Kind::Failed)
        setActionError(client, result.reason);
    saveVerifications();
    const auto hasRow = [this, client] {
        return std::any_of(m_rows.begin(), m_rows.end(),
                           [client](const SourceRow &r) { return r.client == client; });
    };
    // Without a row there is nothing to update; the stored result is picked up by the next
    // refresh.
    if (!hasRow())
        co_return;
    const quint64 ticket = ++m_reads;
    const ClientInstallStatus status = co_await service->configurationStatus(client);
    // Rows may have been replaced during the wait, so the row is looked for again. placesRow comes
    // last because it records the ticket, which must happen only when the row is really updated.
    if (!self || !hasRow() || !placesRow(client, ticket))
        co_return;
    const std::optional<QString> installPath = service->detectedInstallPath(client);
    const SourceConnectionState state
        = deriveSourceConnectionState(status, installPath, result, service->hasCredential(client));
    const auto row = std::find_if(m_rows.begin(), m_rows.end(),
                                  [client](const SourceRow &r) { return r.client == client; });
    SourceRow updated = *row;
    updated.state = state;
    if (result.kind != SourceVerification::Kind::Never)
        updated.lastVerified = result.at;
    // Compared before the set is updated, or a tool newly installed or removed would go unnoticed.
    const bool installedChanged = m_installed.contains(client) != installPath.has_value();
    if (installPath)
        m_installed.insert(client);
    else
        m_installed.erase(client);
    if (updated != *row || installedChanged) {
        *row = std::move(updated);
        Q_EMIT rowsChanged();
    }
}

bool SourcesViewModel::placesRow(ClientID client, quint64 ticket)
{
    // An unknown tool starts at 0 and tickets start at 1, so its first read is always placed. With
    // 9 shown, ticket 4 is refused and ticket 12 becomes the new mark.
    quint64 &shown = m_rowRead[client];
    if (shown > ticket)
        return false;
    shown = ticket;
    return true;
}

QCoro::Task<> SourcesViewModel::verifyUnverified()
{
    QPointer<SourcesViewModel> self(this);
    for (const ClientID client : allClientIDs) {
        // Looked up afresh for each tool, since the rows can change while an earlier check is
        // waited for.
        const auto row = std::find_if(m_rows.begin(), m_rows.end(),
                                      [client](const SourceRow &r) { return r.client == client; });
        if (row == m_rows.end()
            || row->state.kind != SourceConnectionState::Kind::ConfiguredUnverified)
            continue;
        co_await verify(client);
        if (!self)
            co_return;
    }
}

QCoro::Task<QStringList> SourcesViewModel::disconnectAll()
{
    QPointer<SourcesViewModel> self(this);
    // Held apart from the model, because the loop goes on through the remaining tools even if the
    // model goes midway; the service outlives it.
    SourcesService *service = m_service;
    QStringList lines;
    for (const ClientID client : allClientIDs) {
        const QString name = sourceDisplayName(client);
        auto plan = co_await service->disconnectPlan(client);
        if (!plan) {
            lines.append(name + QStringLiteral(": ") + sourcesErrorDescription(plan.error()));
            // One tool's failure adds a line and does not stop the others; its stored check stays
            // as it was.
            continue;
        }
        if (auto failure = co_await service->applyPlan(std::move(plan).value())) {
            lines.append(name + QStringLiteral(": ") + sourcesErrorDescription(*failure));
            continue;
        }
        if (self)
            m_verifications.erase(client);
    }
    if (!self)
        co_return lines;
    saveVerifications();
    if (!m_pending.empty()) {
        // Drops every waiting plan, also those of tools whose removal failed. The rows keep their
        // old state until the next refresh.
        m_pending.clear();
        Q_EMIT pendingApprovalChanged();
        settleDecisions();
    }
    co_return lines;
}

#include "sources_view_model.moc"

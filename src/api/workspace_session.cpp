/*
 * Loads run through one shared run object, and changes go through one template that sends the
 * request, checks that the session still stands as it did, and only then applies the reply to the
 * list and the selection. The selection is a copy of a list entry, not a reference into the list,
 * so a change to a workspace has to reach both. Every await is guarded by a QPointer and the
 * generation read before it, because clear() or destruction can come in between. The stored id
 * follows the selection and decides it again at the next load.
 */
#include "workspace_session.h"

#include "foundation/user_defaults.h"
#include "tallowin_kit/url_encoding.h"

#include <QCoroSignal>
#include <QPointer>

using Json::ObjectReader;
using L = QLatin1String;

// One load that every caller arriving while it runs waits for.
class WorkspaceSession::LoadRun final : public QObject
{
    Q_OBJECT
public:
    // Empty while the load runs. It is set before finished() is emitted, as a caller that finds it
    // empty goes on to wait for that signal.
    std::optional<APIResult<void>> outcome;
Q_SIGNALS:
    void finished();
};

std::optional<WorkspaceSession::Deleted>
WorkspaceSession::Deleted::fromJson(const QJsonValue &value)
{
    // Braced initialisers are evaluated left to right, so the reads follow the order of the
    // fields. Only purge_at may be absent.
    ObjectReader r(value);
    Deleted deleted {r.required<bool>(L("deleted")), r.required<QString>(L("id")),
                     r.optional<QString>(L("purge_at"))};
    return r.finish(std::move(deleted));
}

std::optional<WorkspaceSession::Restored>
WorkspaceSession::Restored::fromJson(const QJsonValue &value)
{
    ObjectReader r(value);
    Restored restored {r.required<bool>(L("restored")), r.required<QString>(L("id"))};
    return r.finish(std::move(restored));
}

std::optional<WorkspaceSession::Reset> WorkspaceSession::Reset::fromJson(const QJsonValue &value)
{
    ObjectReader r(value);
    Reset reset {r.required<bool>(L("reset")), r.required<qint64>(L("cleared"))};
    return r.finish(std::move(reset));
}

WorkspaceSession::WorkspaceSession(APIClient &api, UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_defaults(defaults)
{ }

WorkspaceSession::~WorkspaceSession() = default;

QString WorkspaceSession::workspacePath(const WorkspaceDTO &workspace)
{
    // The qualified name reaches the free function; unqualified, this would call itself.
    return TallowinKit::workspacePath(workspace.id);
}

RecordsReading WorkspaceSession::workspacesReading()
{
    return {positionPaged(QStringLiteral("/api/workspaces")), RecordsReading::everyRecord,
            workspacesPage};
}

QCoro::Task<APIResult<void>> WorkspaceSession::reload()
{
    // The local pointer keeps the run alive for this caller after the member has been reset.
    std::shared_ptr<LoadRun> run = m_loadInFlight;
    if (!run) {
        run = std::make_shared<LoadRun>();
        // Stored before the load starts: a QCoro task runs at once up to its first suspension, so
        // a load that ended straight away would reset the member first, and storing it afterwards
        // would leave a finished run for later callers to join.
        m_loadInFlight = run;
        runLoad(run);
    }
    // A load that ended without suspending has already emitted finished(), and waiting for it now
    // would never end.
    if (!run->outcome) {
        LoadRun *running = run.get();
        co_await qCoro(running, &LoadRun::finished);
    }
    co_return APIResult<void>(*run->outcome); // a copy for every caller
}

QCoro::Task<> WorkspaceSession::runLoad(std::shared_ptr<LoadRun> run)
{
    QPointer<WorkspaceSession> self = this;
    const quint64 generation = m_generation;
    // Every page to the list's end; one record that does not decode is left out, the others
    // still show.
    const RecordsReading reading = workspacesReading();
    const APIResult<QList<WorkspaceDTO>> reply
        = co_await readFirstRecords<QList<WorkspaceDTO>>(m_api, reading);
    // A list of the account signed in before clear() is neither shown nor stored.
    if (!self || self->m_generation != generation) {
        // The member is left alone here: the session may be gone, or clear() has dropped this run
        // and a newer one may be in its place. Callers still waiting hold the run themselves and
        // are resumed with this outcome.
        run->outcome = APIError::cancelled();
        Q_EMIT run->finished();
        co_return;
    }
    if (reply) {
        m_workspaces = reply.value();
        // Listeners see the new list beside the old selection until setSelected() runs below.
        Q_EMIT workspacesChanged();
        const QString stored = m_defaults.stringValue(selectedWorkspaceIdKey);
        std::optional<WorkspaceDTO> choice;
        if (!stored.isEmpty()) {
            const auto match = std::find_if(m_workspaces.cbegin(), m_workspaces.cend(),
                                            [&](const WorkspaceDTO &w) { return w.id == stored; });
            if (match != m_workspaces.cend())
                choice = *match;
        }
        // With "b" stored and a list of "a" and "c", "a" is selected and then stored in place of
        // "b". An empty list leaves no selection and removes the stored id.
        if (!choice && !m_workspaces.isEmpty())
            choice = m_workspaces.first();
        setSelected(std::move(choice));
        persistSelection();
        run->outcome = APIResult<void>();
    } else {
        // A failed load keeps the list, the selection and the stored id as they were.
        run->outcome = reply.error();
    }
    // Reset before the signal, so that a caller resumed by it who reloads again starts a new
    // request instead of getting this outcome.
    if (m_loadInFlight == run)
        m_loadInFlight.reset();
    Q_EMIT run->finished();
}

void WorkspaceSession::setSelected(std::optional<WorkspaceDTO> workspace)
{
    m_selected = std::move(workspace);
    // Emitted even when the value is the same, so each successful load announces a selection.
    // Storing the id is left to the callers.
    Q_EMIT selectedChanged();
}

void WorkspaceSession::select(const WorkspaceDTO &workspace)
{
    // Compared by id alone: a record with the same id but other fields does not replace the one
    // held.
    if (m_selected && m_selected->id == workspace.id)
        return;
    setSelected(workspace);
    persistSelection();
}

void WorkspaceSession::persistSelection()
{
    if (m_selected)
        m_defaults.setValue(selectedWorkspaceIdKey, m_selected->id);
    else
        m_defaults.remove(selectedWorkspaceIdKey);
}

void WorkspaceSession::clear()
{
    // Raised before the signals below, so a load that one of their slots starts belongs to the new
    // generation.
    ++m_generation;
    // Without this a reload() right after would join the old load and end as cancelled with it.
    m_loadInFlight.reset();
    m_workspaces.clear();
    Q_EMIT workspacesChanged();
    setSelected(std::nullopt);
    m_defaults.remove(selectedWorkspaceIdKey);
}

template<typename Record, typename Apply>
QCoro::Task<APIResult<void>> WorkspaceSession::sendChange(APIRequest request, Apply apply)
{
    // The request and `apply` are taken by value and so live in this coroutine's frame; the
    // callers are plain functions that have returned by the time the reply arrives.
    QPointer<WorkspaceSession> self = this;
    const quint64 generation = m_generation;
    const APIResult<APIEnvelope<Record>> reply
        = co_await m_api.request<APIEnvelope<Record>>(request);
    if (!reply)
        co_return reply.error();
    if (!self)
        co_return APIResult<void>();
    // The server has made the change by now, but the list it belongs to is no longer held.
    if (self->m_generation != generation)
        co_return APIError::cancelled();
    // Runs only past the checks above, which is why the callers' lambdas may capture a bare
    // `this`.
    apply(reply->data);
    co_return APIResult<void>();
}

QCoro::Task<APIResult<void>> WorkspaceSession::create(QString name, std::optional<QString> slug)
{
    QJsonObject body {{QStringLiteral("name"), name}};
    if (slug)
        body.insert(QStringLiteral("slug"), *slug);
    return sendChange<WorkspaceDTO>(
        APIRequest::withJson(HTTPMethod::Post, QStringLiteral("/api/workspaces"), body),
        [this](const WorkspaceDTO &created) {
            // Appended without a reload; select() then finds it in the list and stores its id.
            m_workspaces.append(created);
            Q_EMIT workspacesChanged();
            select(created);
        });
}

QCoro::Task<APIResult<void>> WorkspaceSession::rename(WorkspaceDTO workspace, QString name)
{
    return sendChange<WorkspaceDTO>(
        APIRequest::withJson(HTTPMethod::Patch, workspacePath(workspace),
                             {{QStringLiteral("name"), name}}),
        [this](const WorkspaceDTO &renamed) {
            // Replaced in place, so the order of the list holds.
            const auto entry
                = std::find_if(m_workspaces.begin(), m_workspaces.end(),
                               [&](const WorkspaceDTO &w) { return w.id == renamed.id; });
            if (entry != m_workspaces.end()) {
                *entry = renamed;
                Q_EMIT workspacesChanged();
            }
            // No persistSelection() here, as the id is unchanged.
            if (m_selected && m_selected->id == renamed.id)
                setSelected(renamed);
        });
}

QCoro::Task<APIResult<void>> WorkspaceSession::remove(WorkspaceDTO workspace)
{
    return sendChange<Deleted>(
        APIRequest::withJson(HTTPMethod::Delete, workspacePath(workspace),
                             {{QStringLiteral("confirm_name"), workspace.name}}),
        [this, id = workspace.id](const Deleted &) {
            m_workspaces.removeIf([&](const WorkspaceDTO &w) { return w.id == id; });
            Q_EMIT workspacesChanged();
            // With "a", "b" and "c" listed and "b" selected, removing "b" selects and stores "a".
            // Removing an unselected workspace leaves the selection alone.
            if (m_selected && m_selected->id == id) {
                setSelected(m_workspaces.isEmpty()
                                ? std::nullopt
                                : std::optional<WorkspaceDTO>(m_workspaces.first()));
                persistSelection();
            }
        });
}

QCoro::Task<APIResult<qint64>> WorkspaceSession::resetDiscussions(WorkspaceDTO workspace)
{
    APIRequest request;
    request.method = HTTPMethod::Post;
    request.path = workspacePath(workspace) + QStringLiteral("/discussions/reset");
    // Sent directly rather than through sendChange(): no held state changes, and nothing of the
    // session is touched after the await.
    const APIResult<APIEnvelope<Reset>> reply = co_await m_api.request<APIEnvelope<Reset>>(request);
    if (!reply)
        co_return reply.error();
    co_return reply->data.cleared;
}

QCoro::Task<APIResult<void>> WorkspaceSession::restore(WorkspaceDTO workspace)
{
    APIRequest request;
    request.method = HTTPMethod::Post;
    request.path = workspacePath(workspace) + QStringLiteral("/restore");
    return sendChange<Restored>(std::move(request), [this, id = workspace.id](const Restored &) {
        const auto entry = std::find_if(m_workspaces.begin(), m_workspaces.end(),
                                        [&](const WorkspaceDTO &w) { return w.id == id; });
        if (entry != m_workspaces.end()) {
            entry->pendingDeleteAt.reset();
            Q_EMIT workspacesChanged();
        }
        if (m_selected && m_selected->id == id) {
            // Changed on a copy and passed through setSelected(), so that selectedChanged() is
            // emitted.
            WorkspaceDTO restored = *m_selected;
            restored.pendingDeleteAt.reset();
            setSelected(restored);
        }
    });
}

#include "workspace_session.moc"

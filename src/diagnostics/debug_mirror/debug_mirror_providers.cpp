#include "debug_event_history.h"
#include "debug_injector.h"
#include "debug_mirror.h"
#include "debug_state_builder.h"
#include "diagnostics/loopback/debug_http_server.h"

#include <QPointer>
#include <QRegularExpression>

namespace {

using Mirror = QPointer<DebugMirror>;

QString noAppContext()
{
    return QStringLiteral("writes unavailable (no app context attached)");
}

DebugCrudResult noContextCrud()
{
    return DebugCrudResult::failure(503, QStringLiteral("no app context attached"));
}

DebugInjector *injectorOf(const Mirror &mirror)
{
    return mirror ? mirror->injector() : nullptr;
}

// A whole id only: "obj_" (exactly so) and a UUID in hexadecimal digits of either case.
bool isWholeObjectID(const QString &id)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(\Aobj_[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}\z)"));
    return pattern.match(id).hasMatch();
}

QCoro::Task<QJsonValue> agentsOf(Mirror mirror)
{
    DebugInjector *injector = injectorOf(mirror);
    co_return injector ? QJsonValue(debugRecordsJson(injector->agentList())) : QJsonArray();
}

QCoro::Task<QJsonValue> discussionsOf(Mirror mirror)
{
    DebugInjector *injector = injectorOf(mirror);
    if (!injector)
        co_return QJsonArray();
    co_return debugRecordsJson(co_await injector->discussions());
}

QCoro::Task<DebugInjectResult> injectThrough(Mirror mirror, DebugInjectRequest request)
{
    DebugInjector *injector = injectorOf(mirror);
    if (!injector)
        co_return DebugInjectResult {.ok = false, .error = noAppContext()};
    co_return co_await injector->inject(std::move(request));
}

QCoro::Task<QJsonValue> expertsOf(Mirror mirror, std::optional<QString> discussion)
{
    DebugInjector *injector = injectorOf(mirror);
    if (!injector)
        co_return QJsonArray();
    co_return debugRecordsJson(co_await injector->experts(std::move(discussion)));
}

QCoro::Task<DebugConsultResult> consultThrough(Mirror mirror, DebugConsultRequest request)
{
    DebugInjector *injector = injectorOf(mirror);
    if (!injector)
        co_return DebugConsultResult {.ok = false, .error = noAppContext()};
    co_return co_await injector->consult(std::move(request));
}

QCoro::Task<DebugCrudResult> crudThrough(Mirror mirror, DebugMirrorProviders::Crud endpoint,
                                         QString method, std::optional<QString> id, QByteArray body)
{
    if (!injectorOf(mirror) || !endpoint)
        co_return noContextCrud();
    co_return co_await endpoint(std::move(method), std::move(id), std::move(body));
}

QCoro::Task<QJsonValue> currentRoomOf(Mirror mirror)
{
    DebugInjector *injector = injectorOf(mirror);
    if (!injector)
        co_return DebugCurrentRoom {}.toJson();
    co_return (co_await injector->currentRoom()).toJson();
}

QCoro::Task<DebugSelectRoomResult> selectRoomThrough(Mirror mirror, QByteArray body)
{
    DebugInjector *injector = injectorOf(mirror);
    if (!injector)
        co_return DebugSelectRoomResult {std::nullopt, noAppContext()};
    // A body that does not decode asks for neither a room nor a team.
    const DebugRoomSelectRequest request
        = DebugRoomSelectRequest::fromJson(body).value_or(DebugRoomSelectRequest {});
    co_return co_await injector->selectRoom(request.room, request.team);
}

QCoro::Task<std::optional<QJsonObject>> objectNameOf(Mirror mirror, QString id)
{
    if (!mirror || !isWholeObjectID(id))
        co_return std::nullopt;
    const std::optional<DiscussionObjectLinks::Naming> naming
        = co_await mirror->sources.objectNaming(id);
    if (!naming)
        co_return std::nullopt;
    QJsonObject name;
    if (naming->title)
        name.insert(QStringLiteral("title"), *naming->title);
    if (naming->kind)
        name.insert(QStringLiteral("kind"), *naming->kind);
    co_return name;
}

QCoro::Task<QJsonValue> snapshotOf(Mirror mirror)
{
    co_return mirror ? mirror->stateDocument() : QJsonValue(QJsonArray());
}

QCoro::Task<QList<DebugEvent>> logOf(Mirror mirror, DebugLogQuery query)
{
    if (!mirror)
        co_return {};
    co_return co_await mirror->logEvents(query.source, query.kind, query.agent, query.limit);
}

} // namespace

void DebugMirror::setInjector(DebugInjector *injector)
{
    m_injector = injector;
    installProviders();
}

DebugMirrorProviders DebugMirror::providers()
{
    const Mirror self(this);
    // The composed room and team endpoints, reached only while an injector is attached.
    const DebugMirrorProviders::Crud rooms = m_around.providers.roomsProvider;
    const DebugMirrorProviders::Crud teams = m_around.providers.teamsProvider;
    DebugMirrorProviders made;
    made.agentsProvider = [self] { return agentsOf(self); };
    made.discussionsProvider = [self] { return discussionsOf(self); };
    made.injectProvider
        = [self](DebugInjectRequest request) { return injectThrough(self, std::move(request)); };
    made.expertsProvider = [self](std::optional<QString> discussion) {
        return expertsOf(self, std::move(discussion));
    };
    made.consultProvider
        = [self](DebugConsultRequest request) { return consultThrough(self, std::move(request)); };
    made.roomsProvider = [self, rooms](QString method, std::optional<QString> id, QByteArray body) {
        return crudThrough(self, rooms, std::move(method), std::move(id), std::move(body));
    };
    made.teamsProvider = [self, teams](QString method, std::optional<QString> id, QByteArray body) {
        return crudThrough(self, teams, std::move(method), std::move(id), std::move(body));
    };
    made.currentRoomProvider = [self] { return currentRoomOf(self); };
    made.selectRoomProvider
        = [self](QByteArray body) { return selectRoomThrough(self, std::move(body)); };
    made.objectNameProvider = [self](QString id) { return objectNameOf(self, std::move(id)); };
    return made;
}

QJsonValue DebugMirror::stateDocument() const
{
    return m_around.stateDocument();
}

DebugMirrorAttachment DebugMirror::attachment()
{
    const Mirror self(this);
    DebugMirrorAttachment made;
    made.onViewersChanged = [self](int count) {
        if (self)
            self->setLocalViewers(count);
    };
    made.onShowViewersChanged = [self](int count) {
        if (self)
            self->setShowViewers(count);
    };
    made.snapshotProvider = [self] { return snapshotOf(self); };
    made.logProvider = [self](DebugLogQuery query) { return logOf(self, std::move(query)); };
    return made;
}

QCoro::Task<QList<DebugEvent>> DebugMirror::logEvents(QString source, std::optional<QString> kind,
                                                      std::optional<QString> agent, int limit)
{
    // A negative limit asks for nothing.
    limit = std::max(limit, 0);
    if (source == QStringLiteral("lifecycle")) {
        if (limit == 0)
            co_return {};
        const Mirror self(this);
        // Awaited as a statement of its own: the compiler mishandles an await inside a
        // conditional expression.
        QList<DispatchLifecycleRecord> records = co_await sources.lifecycleRecords(limit);
        if (!self)
            co_return {};
        co_return DebugEventHistory::fromLifecycleRecords(
            records.mid(std::max<qsizetype>(0, records.size() - limit)));
    }
    if (source == QStringLiteral("transcript")) {
        if (limit == 0)
            co_return {};
        co_return DebugEventHistory::fromTranscript(sources.interactions(agent, limit));
    }
    co_return DebugEventHistory::mirrorLog(m_ring.all(), m_ptyRing.all(), kind, agent, limit);
}

QList<DebugEvent> DebugMirror::replayEvents(std::optional<quint64> since) const
{
    return DebugEventHistory::replay(m_ring.all(), m_ptyRing.all(), since);
}

std::optional<DebugHistoryAPIAccess> DebugMirror::historyAPIAccess() const
{
    if (!m_injector)
        return std::nullopt;
    const std::optional<QString> workspace = m_injector->activeWorkspaceId();
    APIClient *api = sources.api();
    if (!workspace || workspace->isEmpty() || !api)
        return std::nullopt;
    return DebugHistoryAPIAccess {*api, *workspace};
}

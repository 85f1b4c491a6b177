/*
 * Runs MarrowQL queries for a console, turns failures into messages a person can read, and keeps
 * each workspace's history of successful queries. `setWorkspace` must come first: it loads the
 * history and makes `run` possible. `run` starts `doRun`, which posts the query and then either
 * stores the result and records the query, or stores what `MarrowQLError::classify` makes of the
 * error. A generation number, raised by each started run and each workspace change, decides
 * whether a late answer may still touch the model. The history store writes its list to the user
 * defaults after every recorded query.
 */
#include "marrowql_console.h"

#include "api/api_client.h"
#include "foundation/seconds_since_2001.h"
#include "foundation/user_defaults.h"
#include "tallowin_kit/clock.h"
#include "tallowin_kit/url_encoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

namespace {

QString requestOf(const APIError &error)
{
    return QStringLiteral(" (request ") + error.requestId() + QLatin1Char(')');
}

// Each error gets a fresh id, which equality ignores, so the same failure met twice compares
// equal.
MarrowQLError made(MarrowQLErrorClass classification, QString message, QString raw)
{
    return {QUuid::createUuid(), classification, std::move(message), std::move(raw)};
}

} // namespace

MarrowQLError MarrowQLError::classify(const APIError &error)
{
    using Class = MarrowQLErrorClass;
    const QString code = error.code();
    switch (error.kind()) {
    case APIError::Kind::Unauthorized:
        return made(Class::Authorization, QStringLiteral("Authentication required."),
                    QStringLiteral("unauthorized") + requestOf(error));
    case APIError::Kind::Forbidden: {
        // Fragments are enough here, in lower case: "feature_flag_off" contains "flag" and counts
        // as a missing capability, while a code with none of the three is a plain refusal.
        const bool capability = code.contains(QLatin1String("capability"))
            || code.contains(QLatin1String("unsupported")) || code.contains(QLatin1String("flag"));
        return made(capability ? Class::Capability : Class::Authorization,
                    capability ? QStringLiteral("This capability is not enabled.")
                               : QStringLiteral("Access denied."),
                    QStringLiteral("forbidden code=") + code + requestOf(error));
    }
    case APIError::Kind::NotFound:
        return made(Class::Capability, QStringLiteral("Endpoint or workspace not found."),
                    QStringLiteral("not_found") + requestOf(error));
    case APIError::Kind::RateLimited:
        return made(Class::Server, QStringLiteral("Rate limited \u2014 wait a moment and retry."),
                    QStringLiteral("rate_limited") + requestOf(error));
    case APIError::Kind::Server: {
        // Unlike the forbidden codes, these must match whole: "parse_error" is a parser failure,
        // but "parse_error_at" would fall through to the server class.
        static const QStringList parser {
            QStringLiteral("invalid_query"), QStringLiteral("legacy_query"),
            QStringLiteral("unterminated_string"), QStringLiteral("parse_error")};
        static const QStringList capability {QStringLiteral("unsupported"),
                                             QStringLiteral("capability"),
                                             QStringLiteral("not_implemented")};
        const Class classification = parser.contains(code) ? Class::Parser
            : capability.contains(code)                    ? Class::Capability
                                                           : Class::Server;
        return made(classification, error.message(),
                    QStringLiteral("code=") + code + QStringLiteral(" message=") + error.message()
                        + requestOf(error));
    }
    case APIError::Kind::Offline:
        // A time-out arrives under the offline kind, so it has to be told apart before the general
        // network answer.
        if (error.isTimeOut())
            return made(Class::Timeout, QStringLiteral("The query timed out."),
                        QStringLiteral("URLError.timedOut"));
        return made(Class::Network, QStringLiteral("You appear to be offline."),
                    QStringLiteral("offline / transport unavailable"));
    case APIError::Kind::Decoding:
        return made(Class::Server, QStringLiteral("The response could not be read."),
                    QStringLiteral("decoding error \u2014 unexpected response shape"));
    // Gets the general server answer below. `doRun` filters cancellations out before it
    // classifies.
    case APIError::Kind::Cancelled:
        break;
    }
    return made(Class::Server, error.message(), error.message());
}

// Each class needs a row in this table, because the lookup is dereferenced without a check. Adding
// a class means adding its row.
const MarrowQLError::Presentation &MarrowQLError::presentation(MarrowQLErrorClass classification)
{
    static const QHash<MarrowQLErrorClass, Presentation> table {
        {MarrowQLErrorClass::Parser,
         {QStringLiteral("Parser"), Tone::Info, QStringLiteral("Query couldn't be parsed"),
          QStringLiteral("Check the MarrowQL syntax. This console is read-only \u2014 only MATCH, "
                         "TRACE, and CONTEXT FOR are valid.")}},
        {MarrowQLErrorClass::Capability,
         {QStringLiteral("Capability"), Tone::Info, QStringLiteral("Query isn't supported here"),
          QStringLiteral("The server rejected this capability. It may be gated by a feature flag "
                         "or unavailable on this workspace.")}},
        {MarrowQLErrorClass::Authorization,
         {QStringLiteral("Authorization"), Tone::Warning,
          QStringLiteral("Not authorized to run this query"),
          QStringLiteral("Sign in again or confirm you have access to this workspace, then "
                         "retry.")}},
        {MarrowQLErrorClass::Timeout,
         {QStringLiteral("Timeout"), Tone::Warning, QStringLiteral("Query timed out"),
          QStringLiteral("Narrow the query with a tighter LIMIT or DEPTH and try again.")}},
        {MarrowQLErrorClass::Network,
         {QStringLiteral("Network"), Tone::Warning, QStringLiteral("Couldn't reach the workspace"),
          QStringLiteral("Check your connection. The query was not run.")}},
        {MarrowQLErrorClass::Server,
         {QStringLiteral("Server"), Tone::Error, QStringLiteral("Query failed"),
          QStringLiteral("The server reported an error. The raw detail is below.")}}};
    // The iterator gives a reference into the static table; `value()` would give a copy, and the
    // returned reference would dangle.
    return *table.constFind(classification);
}

// Built on first use, so the ids hold for the life of the process but differ at the next start.
// The first example doubles as the console's default query.
const QList<MarrowQLExample> &MarrowQLExample::all()
{
    static const QList<MarrowQLExample> examples {
        {QUuid::createUuid(), QStringLiteral("MATCH"),
         QStringLiteral("Find entities by type and a title predicate."),
         QStringLiteral("MATCH entity(d :architecture_decision)\nWHERE d.title CONTAINS "
                        "\"auth\"\nRETURN d LIMIT 25")},
        {QUuid::createUuid(), QStringLiteral("MATCH \u00B7 CONNECTED"),
         QStringLiteral("Entities connected via a relationship kind (asserted edges only)."),
         QStringLiteral("MATCH entity(x :task)\nCONNECTED TO entity(p) VIA :derived_from "
                        "ASSERTED\nRETURN x LIMIT 50")},
        {QUuid::createUuid(), QStringLiteral("Semantic similarity"),
         QStringLiteral("Rank entities by similarity to a phrase, above a threshold."),
         QStringLiteral("MATCH entity(x)\nSIMILAR TO \"rate limiting strategy\" THRESHOLD "
                        "0.75\nRETURN x LIMIT 20")},
        {QUuid::createUuid(), QStringLiteral("TRACE"),
         QStringLiteral("Follow relationships out from an object, filtered by kind and depth."),
         QStringLiteral("TRACE obj_123 VIA :derived_from DEPTH 5")},
        {QUuid::createUuid(), QStringLiteral("CONTEXT FOR"),
         QStringLiteral("Assemble surrounding context for an object, including its evidence."),
         QStringLiteral("CONTEXT FOR obj_123 DEPTH 2 INCLUDE evidence")},
        {QUuid::createUuid(), QStringLiteral("CONTEXT FOR \u00B7 AS OF"),
         QStringLiteral("Best-effort point-in-time context (echoes the server's as_of; not "
                        "bitemporal truth)."),
         QStringLiteral("CONTEXT FOR obj_123 DEPTH 2 INCLUDE relationships AS OF "
                        "\"2025-01-01T00:00:00Z\"")}};
    return examples;
}

const QString &MarrowQLExample::defaultQuery()
{
    static const QString query = all().isEmpty() ? QString() : all().first().query;
    return query;
}

MarrowQLHistoryStore::MarrowQLHistoryStore(UserDefaults &defaults, TallowinKit::Clock &clock,
                                           QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_clock(clock)
{ }

QByteArray MarrowQLHistoryStore::encode(const QList<MarrowQLHistoryEntry> &entries)
{
    QJsonArray array;
    for (const MarrowQLHistoryEntry &entry : entries) {
        array.append(
            QJsonObject {{QStringLiteral("id"), entry.id.toString(QUuid::WithoutBraces).toUpper()},
                         {QStringLiteral("query"), entry.query},
                         {QStringLiteral("ranAt"), secondsSince2001(entry.ranAt)}});
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// All or nothing: one malformed entry rejects the whole value. An empty array is valid and gives
// an empty list, not none.
std::optional<QList<MarrowQLHistoryEntry>> MarrowQLHistoryStore::decode(const QByteArray &bytes)
{
    QJsonParseError failure;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &failure);
    if (failure.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<MarrowQLHistoryEntry> entries;
    for (const QJsonValue &value : document.array()) {
        const QJsonObject object = value.toObject();
        const QUuid id = QUuid::fromString(object.value(QStringLiteral("id")).toString());
        const QJsonValue query = object.value(QStringLiteral("query"));
        const QJsonValue ranAt = object.value(QStringLiteral("ranAt"));
        // Checking the kind this late is harmless: a value that is no object reads as an empty one
        // above, and a malformed id reads as the null id.
        if (!value.isObject() || id.isNull() || !query.isString() || !ranAt.isDouble())
            return std::nullopt;
        entries.append({id, query.toString(), dateFromSecondsSince2001(ranAt.toDouble())});
    }
    return entries;
}

void MarrowQLHistoryStore::load(const QString &workspaceId)
{
    // Set before the entries, so a listener to `entriesChanged` already sees the new workspace.
    m_workspaceId = workspaceId;
    const QVariant stored = m_defaults.value(keyPrefix + workspaceId);
    std::optional<QList<MarrowQLHistoryEntry>> entries;
    // A value stored as another type, such as a string, is not converted but treated as absent.
    if (stored.typeId() == QMetaType::QByteArray)
        entries = decode(stored.toByteArray());
    setEntries(entries.value_or(QList<MarrowQLHistoryEntry>()));
}

// Puts the query on top and drops earlier entries with the same text: with A, B, C stored,
// recording B gives B, A, C, and B has a new id and time. Does nothing before the first `load` or
// for blank text.
void MarrowQLHistoryStore::record(const QString &query)
{
    if (!m_workspaceId || query.trimmed().isEmpty())
        return;
    QList<MarrowQLHistoryEntry> entries {{QUuid::createUuid(), query, m_clock.now()}};
    for (const MarrowQLHistoryEntry &entry : std::as_const(m_entries)) {
        // Canonically equal texts are the same query; white space counts.
        if (entry.query.normalized(QString::NormalizationForm_C)
            != query.normalized(QString::NormalizationForm_C))
            entries.append(entry);
    }
    // A new query on a full list makes 26 entries; the last, the oldest, goes.
    if (entries.size() > maxEntries)
        entries = entries.mid(0, maxEntries);
    // Must precede `save`, which writes whatever `m_entries` holds.
    setEntries(std::move(entries));
    save(*m_workspaceId);
}

void MarrowQLHistoryStore::save(const QString &workspaceId)
{
    m_defaults.setValue(keyPrefix + workspaceId, encode(m_entries));
}

// Removes the stored key rather than saving an empty array. Does nothing before the first `load`.
void MarrowQLHistoryStore::clear()
{
    if (!m_workspaceId)
        return;
    setEntries({});
    m_defaults.remove(keyPrefix + *m_workspaceId);
}

// The one place that replaces the list, so listeners hear of real changes only. Loading an empty
// history over an empty one emits nothing.
void MarrowQLHistoryStore::setEntries(QList<MarrowQLHistoryEntry> entries)
{
    if (m_entries == entries)
        return;
    m_entries = std::move(entries);
    Q_EMIT entriesChanged();
}

MarrowQLConsoleModel::MarrowQLConsoleModel(APIClient &api, MarrowQLHistoryStore &history,
                                           TallowinKit::Clock &clock, QString initialQuery,
                                           QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_history(history)
    , m_clock(clock)
    , m_queryText(std::move(initialQuery))
{ }

void MarrowQLConsoleModel::setQueryText(const QString &text)
{
    if (m_queryText == text)
        return;
    m_queryText = text;
    Q_EMIT queryTextChanged();
}

bool MarrowQLConsoleModel::canRun() const
{
    return m_workspaceId && !m_queryText.trimmed().isEmpty();
}

// Starts a run and overtakes the one in flight. The last result stays readable while the new query
// runs; the last error is cleared at once.
void MarrowQLConsoleModel::run()
{
    if (!canRun())
        return;
    // Raised before the old run is cancelled, so that run finds itself overtaken whenever it
    // resumes and leaves the new run's state alone.
    const int generation = ++m_generation;
    if (m_runCancellation)
        m_runCancellation->cancel();
    m_runCancellation = TallowinKit::Cancellation::create();
    m_isRunning = true;
    m_error.reset();
    Q_EMIT stateChanged();
    // The returned task is dropped, but the coroutine runs on. It takes its arguments by value, so
    // later edits to the text or a workspace change don't alter the query being sent.
    doRun(m_queryText, *m_workspaceId, generation, m_runCancellation);
}

QCoro::Task<> MarrowQLConsoleModel::doRun(QString query, QString workspaceId, int generation,
                                          TallowinKit::CancellationToken cancellation)
{
    // The model may be destroyed while the answer is awaited; this pointer then turns null.
    QPointer<MarrowQLConsoleModel> self(this);
    const TallowinKit::Milliseconds start = m_clock.monotonicNow();
    APIRequest request = APIRequest::withJson(
        HTTPMethod::Post, TallowinKit::workspacePath(workspaceId) + QStringLiteral("/query"),
        QJsonObject {{QStringLiteral("query"), query}});
    request.cancellation = cancellation;
    QCoro::Task<APIResult<MarrowQueryResult>> sent
        = m_api.requestData<MarrowQueryResult>(std::move(request));
    APIResult<MarrowQueryResult> answer = co_await std::move(sent);
    // `self` is tested first because reading `m_generation` needs a living model. If run 1 answers
    // after run 2 has started, 1 differs from 2 and the answer is dropped.
    if (!self || generation != m_generation)
        co_return;
    // The clock counts milliseconds: 1250 becomes 1.25 seconds.
    const double seconds = double((m_clock.monotonicNow() - start).count()) / 1000.0;
    if (answer) {
        m_result = std::move(answer).value();
        ++m_resultRevision;
        m_error.reset();
        // Records the text that was sent, which may differ from what the editor holds by now.
        m_history.record(query);
        m_lastRunDuration = seconds;
    } else if (answer.error().kind() != APIError::Kind::Cancelled) {
        m_error = MarrowQLError::classify(answer.error());
        m_lastRunDuration = seconds;
    }
    m_isRunning = false;
    m_runCancellation.reset();
    Q_EMIT stateChanged();
}

void MarrowQLConsoleModel::cancel()
{
    if (m_runCancellation)
        m_runCancellation->cancel();
    m_runCancellation.reset();
    // Tested after the token is cancelled, so if the run has already ended by then, the change
    // isn't signalled a second time.
    if (m_isRunning) {
        m_isRunning = false;
        Q_EMIT stateChanged();
    }
}

void MarrowQLConsoleModel::setWorkspace(const QString &workspaceId)
{
    if (m_workspaceId == workspaceId)
        return;
    cancel();
    // Without this, a late answer from the old workspace would pass the check in `doRun`, show
    // here and be recorded in the new workspace's history.
    ++m_generation;
    m_workspaceId = workspaceId;
    m_history.load(workspaceId);
    m_result.reset();
    m_error.reset();
    m_lastRunDuration.reset();
    Q_EMIT stateChanged();
}

/*
 * Runs the workspace search: builds a query from a title text and two filters, posts it and turns
 * the answer into result items. scheduleSearch goes through the pause in debounced, searchNow
 * skips it, and both end in performSearch. A cancellation token stops a pause that has been
 * replaced, and m_requestToken drops an answer once a later search, a workspace change or an
 * emptied search has raised it. The setters start no search themselves, so a caller follows a
 * changed query or filter with one of the two search calls.
 */
#include "search_view_model.h"

#include "agents/adapters/agent_client_texts.h"
#include "api/api_client.h"
#include "memory/memory_records.h"
#include "memory/memory_words.h"
#include "tallowin_kit/clock.h"
#include "tallowin_kit/text_rules.h"
#include "tallowin_kit/url_encoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <algorithm>

QString SearchResultItem::typeLine() const
{
    const QString label = MemoryWords::kind(type);
    return updatedLabel.isEmpty() ? label : label + QStringLiteral(" \u00B7 ") + updatedLabel;
}

std::optional<SearchResultItem> SearchResultItem::fromJson(const QJsonValue &value,
                                                           const QString &workspaceId,
                                                           const QDateTime &now)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(QStringLiteral("id"));
    if (!id.isString() || id.toString().isEmpty())
        return std::nullopt;
    SearchResultItem item;
    item.id = id.toString();
    const QJsonValue type = object.value(QStringLiteral("type"));
    item.type = type.isString() ? type.toString() : QStringLiteral("note");
    const QJsonValue updated = object.value(QStringLiteral("updated_at"));
    const QString updatedText = updated.isString() ? updated.toString() : QString();
    const QJsonValue metadata = object.value(QStringLiteral("metadata_json"));
    if (metadata.isString()) {
        // The metadata is JSON held inside a string, so it needs a parse of its own. Text that
        // does not parse yields an empty object, which leaves the source unset but keeps the item.
        const QJsonDocument parsed = QJsonDocument::fromJson(metadata.toString().toUtf8());
        const QJsonValue source = parsed.object().value(QStringLiteral("source"));
        if (parsed.isObject() && source.isString())
            item.source = source.toString();
    }
    const QJsonValue workspace = object.value(QStringLiteral("workspace_id"));
    // The workspace that was searched stands in when the object names none.
    item.workspaceId = workspace.isString() ? workspace.toString() : workspaceId;
    const QJsonValue title = object.value(QStringLiteral("title"));
    item.title = title.isString() && !title.toString().isEmpty() ? title.toString()
                                                                 : QStringLiteral("Untitled");
    if (!updatedText.isEmpty()) {
        const std::optional<QDateTime> date = AgentClientText::parseFlexibleDate(updatedText);
        item.updatedLabel
            = date ? AgentClientText::relativeAgeText(*date, now) : QStringLiteral("\u2014");
    }
    return item;
}

std::optional<SearchQueryResult> SearchQueryResult::fromJson(const QJsonValue &value)
{
    // A value that is not an object converts to an empty one, so it fails the array test below
    // too. The elements are not checked here; performSearch drops the ones that make no item.
    const QJsonValue objects = value.toObject().value(QLatin1String("objects"));
    if (!objects.isArray())
        return std::nullopt;
    return SearchQueryResult {objects.toArray()};
}

const QList<SearchFilterOption> &SearchFilterOption::sourceOptions()
{
    // The first option's empty value makes buildQuery leave out the source clause.
    static const QList<SearchFilterOption> options {
        {QString(), QStringLiteral("Any source")},
        // not a tool's kind: an MCP client's source name
        {QStringLiteral("cursor"), QStringLiteral("Cursor")},
        {QStringLiteral("claude-mcp"), QStringLiteral("Claude MCP")},
        {QStringLiteral("codex-mcp"), QStringLiteral("Codex")},
        {QStringLiteral("manual"), QStringLiteral("Manual")},
        {QStringLiteral("slack"), QStringLiteral("Slack")},
        {QStringLiteral("github"), QStringLiteral("GitHub")}};
    return options;
}

const QList<SearchFilterOption> &SearchFilterOption::typeOptions()
{
    // Built once, on the first call. The labels come from the same MemoryWords::kind that typeLine
    // uses, so a filter and its hits show the same word.
    static const QList<SearchFilterOption> options = [] {
        QList<SearchFilterOption> built {{QString(), QStringLiteral("Any kind")}};
        for (const char *slug :
             {"architecture_decision", "implementation_plan", "semantic_summary", "research_note",
              "debugging_trace", "code_investigation", "note"}) {
            const QString type = QString::fromLatin1(slug);
            built.append({type, MemoryWords::kind(type)});
        }
        return built;
    }();
    return options;
}

SearchViewModel::SearchViewModel(APIClient &api, TallowinKit::Clock &clock,
                                 TallowinKit::Sleeper &sleeper, TallowinKit::Milliseconds debounce,
                                 QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_clock(clock)
    , m_sleeper(sleeper)
    , m_debounce(debounce)
{ }

SearchViewModel::~SearchViewModel()
{
    // A pause still waiting must not go on to a search on an object being destroyed.
    cancelDebounce();
}

// For example, the text "auth", the type "note", no source and a limit of 50 give: MATCH entity(x)
// WHERE x.type = "note" AND x.title CONTAINS "auth" RETURN x LIMIT 50.
QString SearchViewModel::buildQuery(const std::optional<QString> &text,
                                    const std::optional<QString> &type,
                                    const std::optional<QString> &source, int limit)
{
    const auto escaped = [](QString value) {
        // Backslashes must be doubled before quotes are escaped. In the other order, the backslash
        // added in front of a quote would itself be doubled, and the quote would then end the
        // string literal early.
        return value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
            .replace(QLatin1Char('"'), QStringLiteral("\\\""));
    };
    QStringList clauses;
    const auto add = [&](const std::optional<QString> &value, const QString &clause) {
        // None, an empty text and a text of spaces all come out empty here, so none of them adds a
        // clause.
        const QString trimmed = value.value_or(QString()).trimmed();
        if (!trimmed.isEmpty())
            clauses << clause + QLatin1Char('"') + escaped(trimmed) + QLatin1Char('"');
    };
    add(type, QStringLiteral("x.type = "));
    add(text, QStringLiteral("x.title CONTAINS "));
    add(source, QStringLiteral("x.source = "));
    QString query = QStringLiteral("MATCH entity(x)");
    if (!clauses.isEmpty())
        query += QStringLiteral(" WHERE ") + clauses.join(QStringLiteral(" AND "));
    // The limit is forced into range rather than refused: 0 becomes 1 and 500 becomes 100.
    return query + QStringLiteral(" RETURN x LIMIT ") + QString::number(std::clamp(limit, 1, 100));
}

std::optional<QString> SearchViewModel::failureText(const APIError &error)
{
    switch (error.kind()) {
    case APIError::Kind::Unauthorized:
        return QStringLiteral("Your session expired. Sign in to search again.");
    case APIError::Kind::Forbidden:
        return QStringLiteral("You don't have access to search this workspace.");
    case APIError::Kind::NotFound:
        return QStringLiteral("This workspace is no longer available.");
    case APIError::Kind::RateLimited:
        return QStringLiteral("Too many searches. Try again in a moment.");
    case APIError::Kind::Server:
        return TallowinKit::TextRules::shownMessage(error.message());
    case APIError::Kind::Offline:
        return QStringLiteral("You're offline. Search needs a connection.");
    case APIError::Kind::Decoding:
        return QStringLiteral("Search results couldn't be read.");
    case APIError::Kind::Cancelled:
        break;
    }
    return std::nullopt;
}

const QStringList &SearchViewModel::suggestedQueries()
{
    static const QStringList queries {
        QStringLiteral("auth options"), QStringLiteral("onboarding research"),
        QStringLiteral("architecture decisions"), QStringLiteral("MarrowQL permissions")};
    return queries;
}

void SearchViewModel::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
}

void SearchViewModel::setSourceFilter(const QString &value)
{
    if (m_sourceFilter == value)
        return;
    m_sourceFilter = value;
    Q_EMIT filtersChanged();
}

void SearchViewModel::setTypeFilter(const QString &value)
{
    if (m_typeFilter == value)
        return;
    m_typeFilter = value;
    Q_EMIT filtersChanged();
}

void SearchViewModel::setActiveIndex(int index)
{
    if (m_activeIndex == index)
        return;
    m_activeIndex = index;
    Q_EMIT activeIndexChanged();
}

void SearchViewModel::setWorkspace(const QString &workspaceId)
{
    if (m_workspaceId == workspaceId)
        return;
    m_workspaceId = workspaceId;
    // Raising the token makes performSearch discard an answer still on its way for the previous
    // workspace; cancelling the pause stops a search that has not been sent yet.
    ++m_requestToken;
    cancelDebounce();
    setQuery({});
    setSourceFilter({});
    setTypeFilter({});
    setResults({}, false);
    if (!m_recentQueries.isEmpty()) {
        m_recentQueries.clear();
        Q_EMIT recentQueriesChanged();
    }
    setActiveIndex(-1);
    // A default Phase is Idle with no message. It is set last, so whoever reacts to phaseChanged
    // finds the query, filters and results already cleared.
    setPhase({});
}

void SearchViewModel::scheduleSearch()
{
    cancelDebounce();
    // One filter alone is enough to search, even with no title text. searchNow has no such test:
    // with everything empty it asks for any objects of the workspace, up to the limit.
    if (m_query.trimmed().isEmpty() && m_sourceFilter.isEmpty() && m_typeFilter.isEmpty()) {
        // Nothing to search for: a search still on its way is dropped by the token.
        ++m_requestToken;
        setResults({}, false);
        setActiveIndex(-1);
        setPhase({});
        return;
    }
    // Each pause gets a token of its own, so cancelling the previous one cannot touch the new one.
    m_debounceCancellation = TallowinKit::Cancellation::create();
    debounced(m_debounceCancellation);
}

QCoro::Task<> SearchViewModel::debounced(TallowinKit::CancellationToken cancellation)
{
    // The object may be destroyed while the coroutine is suspended, so a guarded pointer is taken
    // before the wait.
    QPointer<SearchViewModel> self(this);
    QCoro::Task<bool> pause = m_sleeper.sleep(m_debounce, cancellation);
    co_await std::move(pause);
    // The guard comes first because performSearch is a member call. The token is the coroutine's
    // own parameter, so it can still be read after cancelDebounce has reset the member.
    if (!self || TallowinKit::isCancelled(cancellation))
        co_return;
    co_await performSearch();
}

void SearchViewModel::searchNow()
{
    cancelDebounce();
    // An earlier immediate search is overtaken by this one's token.
    performSearch();
}

QCoro::Task<> SearchViewModel::performSearch()
{
    // Without a workspace there is no path to post to, so nothing changes, not even the phase.
    if (!m_workspaceId)
        co_return;
    QPointer<SearchViewModel> self(this);
    // The number is kept in the coroutine and compared after the wait. If a second search raises
    // the member from 4 to 5, the first one's answer, holding 4, is dropped whichever arrives
    // first.
    const int token = ++m_requestToken;
    // Copied because the member can change during the wait, while the items must be tied to the
    // workspace that was asked.
    const QString workspaceId = *m_workspaceId;
    setPhase({Phase::Case::Loading, {}});
    // A search by filters alone leaves the recent queries as they are.
    if (!m_query.trimmed().isEmpty())
        rememberQuery(m_query);
    const QJsonObject body {
        {QStringLiteral("query"), buildQuery(m_query, m_typeFilter, m_sourceFilter, limit)}};
    APIRequest request = APIRequest::withJson(
        HTTPMethod::Post, TallowinKit::workspacePath(workspaceId) + QStringLiteral("/query"), body);
    QCoro::Task<APIResult<SearchQueryResult>> sent
        = m_api.requestData<SearchQueryResult>(std::move(request));
    APIResult<SearchQueryResult> answer = co_await std::move(sent);
    // The guard has to be tested before m_requestToken, which is read through this object.
    if (!self || token != m_requestToken)
        co_return;
    if (!answer) {
        if (const std::optional<QString> text = failureText(answer.error())) {
            setResults({}, false);
            setPhase(Phase::failed(*text));
        }
        co_return;
    }
    QList<SearchResultItem> items;
    for (const QJsonValue &object : std::as_const(answer.value().objects)) {
        // An object without a usable id is skipped and the rest are still shown, unlike a missing
        // "objects" list, which fails the whole answer.
        if (std::optional<SearchResultItem> item
            = SearchResultItem::fromJson(object, workspaceId, m_clock.now()))
            items.append(std::move(*item));
    }
    const bool reached = items.size() >= limit;
    const bool none = items.isEmpty();
    // Results and selection are replaced before the phase, so a listener to phaseChanged sees the
    // list that belongs to the new phase. The selection is cleared because an old index would
    // point at a different hit.
    setResults(std::move(items), reached);
    setActiveIndex(-1);
    setPhase({none ? Phase::Case::Empty : Phase::Case::Loaded, {}});
}

// Puts the trimmed text first and removes an earlier entry that differs only in case: "auth",
// "Docs" followed by a search for "docs " becomes "docs", "auth".
void SearchViewModel::rememberQuery(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    QStringList recent;
    recent << trimmed;
    for (const QString &entry : std::as_const(m_recentQueries)) {
        if (entry.compare(trimmed, Qt::CaseInsensitive) != 0)
            recent << entry;
    }
    // The newest entry is at the front, so the cut drops the oldest.
    if (recent.size() > recentLimit)
        recent = recent.mid(0, recentLimit);
    if (recent != m_recentQueries) {
        m_recentQueries = std::move(recent);
        Q_EMIT recentQueriesChanged();
    }
}

void SearchViewModel::moveSelection(int step)
{
    const int count = int(m_results.size());
    if (count == 0)
        return;
    // With nothing selected, a step forward starts at the first hit and any other step at the
    // last. Otherwise the index wraps; since % keeps the sign of a negative left side, count is
    // added before the second %. With 3 hits, index 0 and step -1: -1 + 3 = 2, the last hit.
    if (m_activeIndex < 0)
        setActiveIndex(step >= 1 ? 0 : count - 1);
    else
        setActiveIndex(((m_activeIndex + step) % count + count) % count);
}

std::optional<SearchResultItem> SearchViewModel::selectedItem() const
{
    // setActiveIndex takes any number, so the range is checked here, where the index is used.
    if (m_activeIndex < 0 || m_activeIndex >= m_results.size())
        return std::nullopt;
    return m_results.at(m_activeIndex);
}

void SearchViewModel::cancelDebounce()
{
    // There is no token before the first pause or after an earlier cancel, and the reset below
    // makes a repeated call harmless.
    if (m_debounceCancellation)
        m_debounceCancellation->cancel();
    m_debounceCancellation.reset();
}

void SearchViewModel::setPhase(const Phase &phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

void SearchViewModel::setResults(QList<SearchResultItem> results, bool limitReached)
{
    // Stored before the comparison, so the flag is up to date even when the list is unchanged and
    // the method returns early.
    m_limitReached = limitReached;
    if (m_results == results)
        return;
    m_results = std::move(results);
    Q_EMIT resultsChanged();
}

/*
 * Loads a workspace's defects, defect claims, reviews, tasks and practices, and reduces them to
 * fitness cells and a short list of recent practices per agent. A call to load() either joins the
 * load in progress, returns early on fresh data, or starts five fetches at once whose objects are
 * turned into rows and replace the stored results together. A load number tells waiting callers
 * which load ended, while a generation counter keeps a load begun for an earlier workspace from
 * storing its answers. Results already held survive a failed load.
 */
#include "defect_corpus_store.h"

#include "api/api_client.h"
#include "tallowin_kit/clock.h"
#include "tallowin_kit/task_status.h"
#include "tallowin_kit/url_encoding.h"

#include <QCoroSignal>
#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

Q_LOGGING_CATEGORY(lcDefectFitness, "com.tallowin.desktop.defect-fitness")

using Objects = QList<MemoryObjectDTO>;

// Content that is absent or not an object gives nothing, which lets the row builders ask for
// members without checking the content's shape first.
std::optional<JSONValue> contentMember(const MemoryObjectDTO &object, const QString &key)
{
    if (!object.content || object.content->kind() != JSONValue::Kind::Object)
        return std::nullopt;
    return (*object.content)[key];
}

bool contentBool(const MemoryObjectDTO &object, const QString &key)
{
    const std::optional<JSONValue> value = contentMember(object, key);
    const std::optional<bool> flag = value ? value->boolValue() : std::nullopt;
    return flag.value_or(false);
}

// The strings and the token are taken by value because the coroutine keeps using them after its
// first suspension. The client is a bare pointer and must stay alive until the fetch ends.
QCoro::Task<APIResult<Objects>> fetchObjects(APIClient *api, QString workspaceId, QString type,
                                             bool includeTasks,
                                             TallowinKit::CancellationToken cancellation)
{
    const CursorList list
        = DefectCorpusStore::objectsList(workspaceId, type, includeTasks, std::move(cancellation));
    // At most one page's worth, read in smaller pages while a page is larger than the program
    // reads; a full page as sent, a record left out of it counted, says there is more.
    Objects objects;
    std::optional<QString> cursor;
    int limit = DefectCorpusStore::pageLimit;
    for (int sent = 0; sent < DefectCorpusStore::pageLimit;) {
        const int left = DefectCorpusStore::pageLimit - sent;
        APIResult<ListPage<Objects>> page
            = co_await readListPage<Objects>(*api, list, cursor, limit, left);
        // An error on a later page discards the objects already gathered, so a caller gets a
        // complete read or an error, not a silent part.
        if (!page)
            co_return page.error();
        objects += page.value().data;
        sent += page.value().sent + int(page.value().steppedOver.size());
        // A cursor equal to the one just used would request the same page again, adding duplicates
        // or looping without progress, so it counts as the end of the list.
        if (!page.value().next || page.value().next == cursor)
            co_return objects;
        cursor = page.value().next;
        // Keeps the next request within what is left of the budget: with a budget of 100 and 60
        // records sent, the next page asks for at most 40.
        limit = std::min(limit, DefectCorpusStore::pageLimit - sent);
    }
    // Reached only when the budget is used up while the server still offered another page. The
    // objects are returned as a success all the same, so this log entry is the only sign that the
    // list was cut short.
    qCCritical(lcDefectFitness).noquote()
        << QStringLiteral("defect corpus: %1 hit the %2 page — fitness may undercount; "
                          "consider the metrics_daily rollup")
               .arg(type)
               .arg(DefectCorpusStore::pageLimit);
    co_return objects;
}

} // namespace

CursorList DefectCorpusStore::objectsList(const QString &workspaceId, const QString &type,
                                          bool includeTasks,
                                          TallowinKit::CancellationToken cancellation)
{
    // The ids go in as the workspace gave them: the corpus's types are fixed words.
    const QString base = QStringLiteral("/api/workspaces/") + workspaceId
        + QStringLiteral("/objects?type=") + type;
    // The lambda captures by value, since the list is used after this function has returned. Each
    // page's request carries the same token, so one cancel reaches whichever page is in flight.
    return {[base, includeTasks, cancellation](const std::optional<QString> &cursor, int limit) {
                QString path = base + QStringLiteral("&limit=") + QString::number(limit);
                if (includeTasks)
                    path += QStringLiteral("&include_tasks=true");
                if (cursor)
                    path += QStringLiteral("&cursor=") + TallowinKit::percentEncoded(*cursor);
                APIRequest request = APIRequest::get(path);
                request.cancellation = cancellation;
                return request;
            },
            CursorList::Next::LastSentId};
}

DefectCorpusStore::DefectCorpusStore(const TallowinKit::Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{ }

std::optional<QString> DefectCorpusStore::contentString(const QString &key,
                                                        const MemoryObjectDTO &object)
{
    const std::optional<JSONValue> value = contentMember(object, key);
    std::optional<QString> text = value ? value->stringValue() : std::nullopt;
    // An empty string counts as missing. The defaults in the row builders therefore apply to it
    // too, and an empty agent or task type does not become a grouping key of its own.
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

// Serves both defects and defect claims, which differ only in the object's type. A missing
// severity reads as "rework" and a missing resolution as "open".
DefectFitness::DefectRow DefectCorpusStore::defectRow(const MemoryObjectDTO &object)
{
    DefectFitness::DefectRow row;
    row.agentID = contentString(QStringLiteral("attributed_agent"), object);
    row.taskType = contentString(QStringLiteral("task_type"), object);
    row.foundAt = contentString(QStringLiteral("found_at"), object).value_or(QString());
    row.severity
        = contentString(QStringLiteral("severity"), object).value_or(QStringLiteral("rework"));
    row.disputed = contentBool(object, QStringLiteral("disputed"));
    row.resolution
        = contentString(QStringLiteral("resolution"), object).value_or(QStringLiteral("open"));
    row.isClaim = object.type == QLatin1String("defect_claim");
    return row;
}

DefectFitness::PracticeRow DefectCorpusStore::practiceRow(const MemoryObjectDTO &object)
{
    DefectFitness::PracticeRow row;
    row.agentID = contentString(QStringLiteral("attributed_agent"), object);
    row.taskType = contentString(QStringLiteral("task_type"), object);
    row.disputed = contentBool(object, QStringLiteral("disputed"));
    row.resolution
        = contentString(QStringLiteral("resolution"), object).value_or(QStringLiteral("open"));
    row.isClaim = object.type == QLatin1String("practice_claim");
    return row;
}

DefectFitness::TaskRow DefectCorpusStore::taskRow(const MemoryObjectDTO &object)
{
    DefectFitness::TaskRow row;
    row.objectId = object.id;
    // A task's agent comes from the claim in its metadata, not from the "attributed_agent" content
    // member that defects and practices use. An absent or empty id leaves the row without an
    // agent.
    if (object.metadata && object.metadata->kind() == JSONValue::Kind::Object) {
        const std::optional<JSONValue> claim = (*object.metadata)[QStringLiteral("claim")];
        if (claim && claim->kind() == JSONValue::Kind::Object) {
            const std::optional<QString> agent = stringMember(claim, QStringLiteral("agent_id"));
            if (agent && !agent->isEmpty())
                row.agentID = agent;
        }
    }
    row.taskType = contentString(QStringLiteral("task_type"), object);
    const std::optional<JSONValue> total = contentMember(object, QStringLiteral("criteria_total"));
    if (const std::optional<double> number = total ? total->numberValue() : std::nullopt) {
        // A count that no 64-bit integer holds (or no number at all) counts as none.
        const double whole = std::trunc(*number);
        // The conversion to qint64 is undefined for values out of range, hence the test
        // beforehand. The largest qint64 rounds up to 2^63 as a double, so the comparison must be
        // strict. For example, 3.7 is truncated to 3 and kept, while 1e19 and NaN leave the count
        // unset.
        if (std::isfinite(whole) && whole > double(std::numeric_limits<qint64>::min())
            && whole < double(std::numeric_limits<qint64>::max()))
            row.criteriaTotal = qint64(whole);
    }
    const std::optional<JSONValue> status = contentMember(object, QStringLiteral("status"));
    const std::optional<QString> word = status ? status->stringValue() : std::nullopt;
    // A task whose status is missing or not a string counts as not completed.
    row.completed = word && TallowinKit::taskStatusOf(*word) == TallowinKit::TaskStatus::Completed;
    return row;
}

// Several reviews of one task collapse to a single id, and reviews that name no task are left out.
QSet<QString> DefectCorpusStore::reviewedTaskIds(const QList<MemoryObjectDTO> &reviews)
{
    QSet<QString> ids;
    for (const MemoryObjectDTO &review : reviews) {
        if (const auto id = contentString(QStringLiteral("task_id"), review))
            ids.insert(*id);
    }
    return ids;
}

QHash<QString, QList<DefectCorpus::PracticeSummary>>
DefectCorpusStore::buildRecentPractices(const QList<MemoryObjectDTO> &practices)
{
    // Creation times are kept beside the summaries only for the sort below; the result drops them.
    QHash<QString, QList<std::pair<QString, PracticeSummary>>> byAgent;
    for (const MemoryObjectDTO &practice : practices) {
        // Practice claims, and entries without an attributed agent, do not appear among the recent
        // practices.
        if (practice.type != QLatin1String("practice"))
            continue;
        const std::optional<QString> agent
            = contentString(QStringLiteral("attributed_agent"), practice);
        if (!agent)
            continue;
        byAgent[*agent].append(
            {practice.createdAt,
             PracticeSummary {practice.displayTitle(),
                              contentString(QStringLiteral("task_type"), practice)}});
    }
    QHash<QString, QList<PracticeSummary>> result;
    for (auto it = byAgent.begin(); it != byAgent.end(); ++it) {
        auto &entries = it.value();
        // Descending order by creation time puts the newest first, and the stable sort keeps
        // entries with equal times in the order they were fetched. Of five practices, the loop
        // below keeps the first three.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto &a, const auto &b) { return a.first > b.first; });
        QList<PracticeSummary> newest;
        for (qsizetype i = 0; i < entries.size() && i < 3; ++i)
            newest.append(entries[i].second);
        result.insert(it.key(), newest);
    }
    return result;
}

QCoro::Task<> DefectCorpusStore::load(APIClient &api, QString workspaceId, bool force)
{
    // Switching workspace clears the old results at once, so that they are not shown under the new
    // one. The old load is cancelled and disowned but may still be winding down; the raised
    // generation makes it discard its answers. Clearing the load time also keeps the freshness
    // check from skipping the first load here.
    if (m_loadedWorkspace != workspaceId) {
        ++m_generation;
        m_cells.clear();
        m_recentPractices.clear();
        m_loadedWorkspace = workspaceId;
        m_loadedAt.reset();
        if (m_cancellation)
            m_cancellation->cancel();
        m_cancellation.reset();
        m_runningLoad.reset();
        Q_EMIT changed();
    }
    // Even a forced call joins the running load instead of starting a second one.
    if (m_runningLoad) {
        const quint64 joined = *m_runningLoad;
        QPointer<DefectCorpusStore> self = this;
        while (self && m_runningLoad == joined) {
            // The signal also fires for other loads, for instance one left over from a previous
            // workspace, so the number is compared before the wait ends. The guarded pointer is
            // tested before the members are read again.
            const quint64 ended = co_await qCoro(this, &DefectCorpusStore::loadEnded);
            if (ended == joined)
                break;
        }
        co_return;
    }
    // Only a successful load sets the load time, so after a failed first load the next call tries
    // again even without force.
    if (!force && m_loadedAt && m_loadedAt->secsTo(m_clock.now()) < freshFor.count())
        co_return;
    const quint64 number = m_nextLoad++;
    // Recorded before the first suspension, so a call arriving while the fetches run finds this
    // load and joins it.
    m_runningLoad = number;
    m_cancellation = TallowinKit::Cancellation::create();
    co_await runLoad(&api, workspaceId, number, m_generation, m_cancellation);
}

QCoro::Task<> DefectCorpusStore::runLoad(APIClient *api, QString workspaceId, quint64 load,
                                         quint64 generation,
                                         TallowinKit::CancellationToken cancellation)
{
    m_loading = true;
    Q_EMIT changed();
    // All five start now; their answers are taken in this order.
    std::array<QCoro::Task<APIResult<Objects>>, 5> fetches {
        fetchObjects(api, workspaceId, QStringLiteral("defect"), false, cancellation),
        fetchObjects(api, workspaceId, QStringLiteral("defect_claim"), false, cancellation),
        fetchObjects(api, workspaceId, QStringLiteral("review"), false, cancellation),
        fetchObjects(api, workspaceId, QStringLiteral("task"), true, cancellation),
        fetchObjects(api, workspaceId, QStringLiteral("practice"), false, cancellation)};
    std::array<Objects, 5> objects;
    std::optional<APIError> failure;
    for (std::size_t i = 0; i < fetches.size(); ++i) {
        QCoro::Task<APIResult<Objects>> &fetch = fetches[i];
        APIResult<Objects> result = co_await fetch;
        // Later results are still awaited but dropped, so the first error is the one reported;
        // those that follow may be mere effects of the cancellation.
        if (failure)
            continue;
        if (!result) {
            failure = result.error();
            // The rest are stopped, then awaited.
            cancellation->cancel();
            continue;
        }
        objects[i] = std::move(result.value());
    }
    const auto finish = [this, load] {
        m_loading = false;
        // A load that was replaced must not clear its successor's state. If load 3 ends while load
        // 4 is running, the number and token of load 4 stay. When the load is the current one,
        // they are cleared before the signals go out, so a listener that calls load() again does
        // not join a finished load.
        if (m_runningLoad == load) {
            m_runningLoad.reset();
            m_cancellation.reset();
        }
        Q_EMIT changed();
        Q_EMIT loadEnded(load);
    };
    // Cells, recent practices and the load time stay as they were, so a failed refresh keeps
    // showing the previous data.
    if (failure) {
        qCCritical(lcDefectFitness).noquote()
            << "defect corpus load failed:" << failure->errorDescription();
        finish();
        co_return;
    }
    // A load for a workspace that is no longer the store's brings nothing.
    if (m_generation != generation || m_loadedWorkspace != workspaceId) {
        finish();
        co_return;
    }
    // The names bind by position and must follow the order of the fetches above.
    const auto &[defects, claims, reviews, tasks, practices] = objects;
    QList<DefectFitness::DefectRow> defectRows;
    for (const MemoryObjectDTO &object : defects)
        defectRows.append(defectRow(object));
    // Claims join the confirmed defects in one list; the isClaim flag set by defectRow() tells
    // them apart afterwards.
    for (const MemoryObjectDTO &object : claims)
        defectRows.append(defectRow(object));
    QList<DefectFitness::PracticeRow> practiceRows;
    for (const MemoryObjectDTO &object : practices)
        practiceRows.append(practiceRow(object));
    QList<DefectFitness::TaskRow> taskRows;
    for (const MemoryObjectDTO &object : tasks)
        taskRows.append(taskRow(object));
    m_cells = DefectFitness::cells(defectRows, practiceRows, taskRows, reviewedTaskIds(reviews));
    m_recentPractices = buildRecentPractices(practices);
    m_loadedAt = m_clock.now();
    // Called after the results are stored, so that listeners and joined callers woken by its
    // signals read the new data.
    finish();
}

// Scans the cells of all agents and re-keys the matching ones by task type alone; an agent with no
// cells gets an empty hash.
QHash<QString, DefectCorpus::Cell> DefectCorpusStore::cells(const QString &agentId) const
{
    QHash<QString, Cell> mine;
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it) {
        if (it.key().agentID == agentId)
            mine.insert(it.key().taskType, it.value());
    }
    return mine;
}

QList<DefectCorpus::PracticeSummary> DefectCorpusStore::practices(const QString &agentId) const
{
    // An agent without recorded practices gets an empty list.
    return m_recentPractices.value(agentId);
}

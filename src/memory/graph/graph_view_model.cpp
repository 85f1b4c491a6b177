/*
 * Fetches relationships and objects, caches them, and derives the graph and the phase from those
 * caches. A load runs through renamed, buildNodeInfo, rebuild and settlePhase; renamed and
 * showMore can later enter the same path without a request. Overlapping loads share m_loadToken,
 * which decides whose answer may be written. Phase, graph, budget and focus are compared before
 * they are replaced, so their signals mean a real change.
 */
#include "graph_view_model.h"

#include "api/api_client.h"
#include "memory/memory_lists.h"
#include "memory/relationship_service.h"
#include "tallowin_kit/text_rules.h"
#include "tallowin_kit/url_encoding.h"

#include <QPointer>

// Members are initialised in the order the class declares them, so m_focusedNodeId copies rootId
// before m_rootId moves it away. Declaring m_rootId first would start the focus from a moved-from
// string.
GraphViewModel::GraphViewModel(APIClient &api, QString workspaceId, QString rootId,
                               std::optional<QString> rootTitle,
                               std::optional<QString> rootTypeSlug, QObject *parent)
    : QObject(parent)
    , m_focusedNodeId(rootId)
    , m_api(api)
    , m_workspaceId(std::move(workspaceId))
    , m_rootId(std::move(rootId))
    , m_rootTitle(std::move(rootTitle))
    , m_rootTypeSlug(std::move(rootTypeSlug))
{ }

void GraphViewModel::setFocusedNodeId(const std::optional<QString> &id)
{
    if (m_focusedNodeId == id)
        return;
    m_focusedNodeId = id;
    Q_EMIT focusedNodeIdChanged();
}

QCoro::Task<> GraphViewModel::load()
{
    // The model can be destroyed while a request is awaited. The pointer then turns null, and it
    // must be tested after each await before any member is read, the token included.
    QPointer<GraphViewModel> self(this);
    // If load 1 is still waiting when load 2 starts, m_loadToken becomes 2 while load 1 holds 1,
    // so load 1 fails the comparison and drops its answer.
    const int token = ++m_loadToken;
    // A default Phase is Loading with no failure text. The graph of an earlier load is left in
    // place meanwhile.
    setPhase({});
    RelationshipService relationships(m_api, m_workspaceId);
    QCoro::Task<APIResult<QList<RelationshipDTO>>> listed = relationships.list();
    APIResult<QList<RelationshipDTO>> edges = co_await std::move(listed);
    if (!self)
        co_return;
    if (!edges) {
        // A superseded load's failure is dropped; the caches and graph stay.
        if (token == m_loadToken) {
            if (const std::optional<QString> text = failureText(edges.error()))
                setPhase(Phase::failed(*text));
        }
        co_return;
    }
    if (token != m_loadToken)
        co_return;
    // Stored before the objects are requested, so until they arrive a call to renamed or showMore
    // walks the new relationships with the objects of the previous load.
    m_cachedRelationships = std::move(edges).value();
    QCoro::Task<APIResult<QList<MemoryObjectDTO>>> page
        = readFirstRecords<QList<MemoryObjectDTO>>(m_api, objectsReading(m_workspaceId));
    APIResult<QList<MemoryObjectDTO>> objects = co_await std::move(page);
    if (!self || token != m_loadToken)
        co_return;
    // A failed objects request is never reported: the relationships' titles are enough.
    m_cachedObjects = objects ? objects.value() : QList<MemoryObjectDTO>();
    // Must come before settlePhase, which reads the node count of the graph rebuilt here.
    renamed();
    settlePhase();
}

RecordsReading GraphViewModel::objectsReading(const QString &workspaceId)
{
    return {MemoryLists::objects(workspaceId, true), objectsPageSize};
}

void GraphViewModel::renamed()
{
    // The names are worked out afresh from the cached lists, because the two hooks may now answer
    // differently. An update in place could not bring back a title that an earlier pass had
    // replaced.
    m_cachedInfo = buildNodeInfo(
        m_cachedRelationships, m_cachedObjects, m_rootId, m_rootTitle, m_rootTypeSlug,
        [this](const MemoryObjectDTO &object) { return titleOf(object); },
        [this](const std::optional<QString> &type, const QString &title) {
            return titleOfStored(type, title);
        });
    rebuild();
}

void GraphViewModel::showMore()
{
    if (m_phase.kind == Phase::Case::Failed)
        return;
    // Both limits are capped: from 56 nodes the sum 72 is cut to 64, and the depth stays at 3.
    const GraphBudget grown {std::min(m_budget.maxDepth + 1, 3),
                             std::min(m_budget.maxNodes + 16, 64)};
    if (!(grown == m_budget)) {
        m_budget = grown;
        Q_EMIT budgetChanged();
    }
    rebuild();
    settlePhase();
}

QHash<QString, GraphContextBuilder::NodeInfo>
GraphViewModel::buildNodeInfo(const QList<RelationshipDTO> &relationships,
                              const QList<MemoryObjectDTO> &objects, const QString &rootId,
                              const std::optional<QString> &rootTitle,
                              const std::optional<QString> &rootTypeSlug, const TitleOf &titleOf,
                              const StoredTitleOf &titleOfStored)
{
    using NodeInfo = GraphContextBuilder::NodeInfo;
    // Filled in three passes, relationships, objects, then the root. Later passes overwrite
    // earlier entries, so their order is the order of precedence.
    QHash<QString, NodeInfo> info;
    const auto titled
        = [&info, &titleOfStored](const QString &id, const std::optional<QString> &title) {
              // An end without a title adds no entry, which leaves room for a later relationship
              // to supply one.
              if (title && !info.contains(id))
                  info.insert(id,
                              NodeInfo {titleOfStored(std::nullopt, *title), std::nullopt,
                                        std::nullopt, std::nullopt, false});
          };
    bool rootLoaded = false;
    for (const RelationshipDTO &relationship : relationships) {
        titled(relationship.sourceObjectId, relationship.sourceTitle);
        titled(relationship.targetObjectId, relationship.targetTitle);
    }
    for (const MemoryObjectDTO &object : objects) {
        // The insert below replaces the whole entry, so a title learned from a relationship has to
        // be carried over here when the object has no name of its own.
        std::optional<QString> title;
        if (const QString named = titleOf(object); !named.isEmpty())
            title = named;
        else if (const auto known = info.constFind(object.id); known != info.cend())
            title = known->title;
        info.insert(object.id, NodeInfo {title, object.type, object.kind, std::nullopt, false});
        // A root object that got its title from a relationship counts as loaded too, since only
        // the presence of a title is tested.
        rootLoaded = rootLoaded || (object.id == rootId && title.has_value());
    }
    if (rootTitle || rootTypeSlug) {
        // value() gives a default entry when the root is not in the table yet.
        const NodeInfo existing = info.value(rootId);
        // With a rootTitle of "Plan" and a loaded root object named "Plan v2", the node keeps
        // "Plan v2". If the root is not among the loaded objects, "Plan" wins, even over a title
        // from a relationship.
        const std::optional<QString> chosen = rootTitle && !rootLoaded
            ? std::optional(titleOfStored(rootTypeSlug, *rootTitle))
            : existing.title;
        info.insert(rootId,
                    NodeInfo {chosen, rootTypeSlug ? rootTypeSlug : existing.typeSlug,
                              existing.kind, std::nullopt, false});
    }
    return info;
}

std::optional<QString> GraphViewModel::failureText(const APIError &error)
{
    switch (error.kind()) {
    case APIError::Kind::Unauthorized:
        return QStringLiteral("Your session expired. Sign in to view this graph.");
    case APIError::Kind::Forbidden:
        return QStringLiteral("You don't have access to this graph.");
    case APIError::Kind::NotFound:
        return QStringLiteral("This object no longer exists.");
    case APIError::Kind::RateLimited:
        return QStringLiteral("Too many requests. Try again in a moment.");
    case APIError::Kind::Server:
        // The one case whose wording comes from the error itself instead of a fixed sentence.
        return TallowinKit::TextRules::shownMessage(error.message());
    case APIError::Kind::Offline:
        return QStringLiteral("You're offline. Reconnect to load this graph.");
    case APIError::Kind::Decoding:
        return QStringLiteral("This graph's data couldn't be read.");
    case APIError::Kind::Cancelled:
        break;
    }
    return std::nullopt;
}

void GraphViewModel::rebuild()
{
    GraphContext graph = GraphContextBuilder::build(m_rootId, m_cachedRelationships, m_cachedInfo,
                                                    m_budget.maxDepth, m_budget.maxNodes);
    // graphChanged goes out before the focus is checked, so a slot on it can still read a focused
    // id that the new graph lacks.
    if (!(graph == m_graph)) {
        m_graph = std::move(graph);
        Q_EMIT graphChanged();
    }
    // A focus the new graph no longer holds goes back to the root.
    if (!m_focusedNodeId || !m_graph.node(*m_focusedNodeId))
        setFocusedNodeId(m_rootId);
}

void GraphViewModel::settlePhase()
{
    // The root alone is one node and counts as Empty; a second node makes the graph Loaded.
    setPhase({m_graph.nodes.size() < 2 ? Phase::Case::Empty : Phase::Case::Loaded, {}});
}

void GraphViewModel::setPhase(const Phase &phase)
{
    // The failure text takes part in the comparison, so a change of text alone is signalled as
    // well.
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

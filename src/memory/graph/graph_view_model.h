#pragma once

#include "api/list_records.h"
#include "foundation/hook.h"

#include "memory/graph/graph_context.h"
#include "memory/graph/graph_model.h"
#include "memory/memory_records.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class APIClient;
class APIError;

// The graph screen's model, shared by its map and its list, for one root object for its whole
// life: the workspace's relationships, then its first 250 objects (tasks included), kept and
// walked again around the root whenever the data or the budget changes. Only the newest load
// writes anything; a failed objects request still builds from the relationships' titles.
// "Show more connections" grows the budget by one bounded layer without fetching. Made by the
// graph destination. Main thread.
class GraphViewModel final
    : public QObject
    , public GraphModeling
{
    Q_OBJECT
public:
    static constexpr int objectsPageSize = 250;
    // The objects a load reads: the first `objectsPageSize`, tasks included.
    static RecordsReading objectsReading(const QString &workspaceId);

    struct Phase
    {
        enum class Case { Loading, Loaded, Empty, Failed };
        Case kind = Case::Loading;
        QString failure; // the text shown for `Failed`

        static Phase failed(QString text) { return {Case::Failed, std::move(text)}; }
        bool operator==(const Phase &) const = default;
    };

    GraphViewModel(APIClient &api, QString workspaceId, QString rootId,
                   std::optional<QString> rootTitle, std::optional<QString> rootTypeSlug,
                   QObject *parent = nullptr);

    const Phase &phase() const { return m_phase; }
    const GraphContext &graph() const { return m_graph; }
    const GraphBudget &budget() const { return m_budget; }
    const std::optional<QString> &focusedNodeId() const { return m_focusedNodeId; }
    void setFocusedNodeId(const std::optional<QString> &id);
    APIClient &api() const { return m_api; }
    const QString &workspaceId() const { return m_workspaceId; }
    const QString &rootId() const { return m_rootId; }
    const std::optional<QString> &rootTitle() const { return m_rootTitle; }
    const std::optional<QString> &rootTypeSlug() const { return m_rootTypeSlug; }

    // Relationships, then objects, one after the other; reports through `phase`.
    QCoro::Task<> load() override;
    // 3/40, 3/56, then 3/64 from the starting 2/24; nothing while failed.
    void showMore();
    // The graph again from what was loaded, after `titleOf` learned a name.
    void renamed();
    // The objects the last load read (the rooms their facts name are the screen's to ask for).
    const QList<MemoryObjectDTO> &loadedObjects() const { return m_cachedObjects; }

    // How a node names its object; by default the object's stored title (a screen gives a
    // fact the sentence it reads as).
    using TitleOf = std::function<QString(const MemoryObjectDTO &)>;
    static QString storedTitle(const MemoryObjectDTO &object) { return object.title; }
    Hook<QString(const MemoryObjectDTO &)> titleOf {storedTitle};
    // How a node known only by its stored type (none from a relationship) and title names it:
    // a relationship's end, the root as it was chosen. By default the title as stored (a screen
    // gives a fact's key what it is about).
    using StoredTitleOf = std::function<QString(const std::optional<QString> &, const QString &)>;
    static QString storedAsIs(const std::optional<QString> &, const QString &title)
    {
        return title;
    }
    Hook<QString(const std::optional<QString> &, const QString &)> titleOfStored {storedAsIs};

    // The node facts: relationship titles first (the first title seen for an id, as
    // `titleOfStored` names it), then each object's title as `titleOf` gives it (or the title a
    // relationship gave it), type and kind, then the root's known type over those, and its known
    // title (as `titleOfStored` names it) where no loaded object named it. Nothing is trimmed.
    static QHash<QString, GraphContextBuilder::NodeInfo>
    buildNodeInfo(const QList<RelationshipDTO> &relationships,
                  const QList<MemoryObjectDTO> &objects, const QString &rootId,
                  const std::optional<QString> &rootTitle,
                  const std::optional<QString> &rootTypeSlug, const TitleOf &titleOf = storedTitle,
                  const StoredTitleOf &titleOfStored = storedAsIs);
    // The failed phase's text of a relationships request's failure; none for a cancelled one.
    static std::optional<QString> failureText(const APIError &error);

Q_SIGNALS:
    void phaseChanged();
    void graphChanged();
    void budgetChanged();
    void focusedNodeIdChanged();

private:
    void rebuild();
    void settlePhase();
    void setPhase(const Phase &phase);

    Phase m_phase;
    GraphContext m_graph;
    GraphBudget m_budget;
    std::optional<QString> m_focusedNodeId;
    APIClient &m_api;
    const QString m_workspaceId;
    const QString m_rootId;
    const std::optional<QString> m_rootTitle;
    const std::optional<QString> m_rootTypeSlug;
    int m_loadToken = 0;
    QList<RelationshipDTO> m_cachedRelationships;
    QList<MemoryObjectDTO> m_cachedObjects;
    QHash<QString, GraphContextBuilder::NodeInfo> m_cachedInfo;
};

#pragma once

#include "coordination/board/coordination_records.h"
#include "memory/feature_load_state.h"
#include "memory/memory_records.h"
#include "rooms/journal/journal_digest.h"
#include "rooms/journal/journal_records.h"
#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/clock.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <optional>

class APIClient;

struct CursorList;
struct NewestEventsList;

// The journal's model: the workspace's memory objects, defect objects, completed and blocked
// cards and newest events, summed up for the chosen window, and in a slower board step the
// rooms' boards in brief and which room each linked object belongs to. It sends requests only
// when asked (a load, whose end starts the board step); a window change only rebuilds. A
// failed request keeps that list as it was, so a refresh during an outage keeps the journal on
// screen. One per workspace, made by its screen. Main thread.
class JournalHomeViewModel final : public QObject
{
    Q_OBJECT
public:
    static constexpr int objectsLimit = 200;
    static constexpr int defectsLimit = 250;
    static constexpr int eventsLimit = 250;
    static constexpr int tasksLimit = 250;
    static constexpr int roomsCap = 24;
    static constexpr int summaryLimit = 120;
    // The objects the journal reads, of one type or of all, in pages of at most `limit`.
    static CursorList objectsList(const QString &workspaceId, const std::optional<QString> &type);
    // The workspace's newest events the journal reads, `eventsLimit` of them.
    static NewestEventsList eventsList(const QString &workspaceId);
    static inline const QString failureText
        = QStringLiteral("Couldn't load your Journal just now — try again.");

    // The canonical ids of the roster's agents once it loaded; none before.
    using RosterAgentIDs = std::function<std::optional<QSet<QString>>()>;

    // `zone` sets every day boundary.
    JournalHomeViewModel(APIClient &api, QString workspaceId, const TallowinKit::Clock &clock,
                         QTimeZone zone, RosterAgentIDs rosterAgentIDs, QObject *parent = nullptr);
    ~JournalHomeViewModel() override;

    APIClient &api() const { return m_api; }
    const QString &workspaceId() const { return m_workspaceId; }
    const QTimeZone &zone() const { return m_zone; }
    const FeatureLoadState &state() const { return m_state; }
    const std::optional<JournalSummary> &summary() const { return m_summary; }
    // Board summaries of the rooms whose lanes hold a card.
    const QHash<QString, JournalBoardSummary> &boards() const { return m_boards; }
    JournalWindow window() const { return m_window; }
    // A new window rebuilds from what is held; the same one does nothing.
    void setWindow(JournalWindow window);

    // The five requests at once; returns once they are combined (the board step goes on).
    QCoro::Task<> load();

Q_SIGNALS:
    void stateChanged();
    void summaryChanged();
    void boardsChanged();
    void windowChanged();
    // A load combined its answers (tests and the screen wait on it).
    void loadFinished();
    // A board step ended, published or not.
    void boardsFinished();

private:
    void rebuildSummary();
    void loadBoards();
    QCoro::Task<> doLoadBoards(TallowinKit::CancellationToken cancellation);
    void setState(const FeatureLoadState &state);

    APIClient &m_api;
    const QString m_workspaceId;
    const TallowinKit::Clock &m_clock;
    const QTimeZone m_zone;
    const RosterAgentIDs m_rosterAgentIDs;
    FeatureLoadState m_state;
    std::optional<JournalSummary> m_summary;
    QHash<QString, JournalBoardSummary> m_boards;
    QHash<QString, QString> m_linkedRooms;
    JournalWindow m_window = JournalWindow::Month;
    QList<MemoryObjectDTO> m_objects;
    QList<MemoryObjectDTO> m_defects;
    QList<TallowinKit::CoordinationEvent> m_events;
    QList<CoordinationTask> m_completed;
    QList<CoordinationTask> m_blocked;
    // The running board step's; cancelled by the next one and when the model goes.
    TallowinKit::CancellationToken m_boardsTask;
};

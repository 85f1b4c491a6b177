#pragma once

#include "api/api_error.h"
#include "coordination/board/work_package_records.h"
#include "rooms/board/room_board_verbs.h"
#include "rooms/work_package_content.h"
#include "rooms/work_package_programs.h"
#include "rooms/work_packages_service.h"
#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/duration.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

class APIClient;
class BugReportRecording;
class ChildBoardPurgeConfirmation;
class CoordinationServicing;
class DiscussionTranscriptCache;
class RoomBoardIndex;
class RoomsNav;
class TaskEventNotifier;
namespace TallowinKit {
class Clock;
class Sleeper;
} // namespace TallowinKit

// The state behind the rooms screens of one workspace: its room list and the programs built from
// it, the open room with its detail and brief, the board shown inside it, the in-flight flags and
// the last error text. It runs the room operations (list, detail, rename, archive, clear, delete,
// cards and their moves) and, while a room is open, keeps it fresh every 5 s and soon after each
// task event. Every observed member signals each assignment, equal values included. A reply for a
// room or board no longer selected is dropped. Failures end only in `error`. Main thread.
class WorkPackagesViewModel : public QObject
{
    Q_OBJECT
public:
    static constexpr TallowinKit::Milliseconds autoRefreshInterval {5000};
    // A burst of task events gives one refresh this long after its last event...
    static constexpr TallowinKit::Milliseconds nudgeDelay {400};
    // ...and two nudge refreshes start at least this far apart.
    static constexpr TallowinKit::Milliseconds nudgeSpacing {1500};
    static constexpr qint64 claimLeaseSeconds = 3600;
    // The acting agent of a move that claims nothing and names nobody.
    static inline const QString consoleAgentId = QStringLiteral("console-native");
    static inline const QString defaultBlockReason = QStringLiteral("Blocked from the board.");
    static inline const QString moveClaimSummary
        = QStringLiteral("a card moved lane, but the move did not stick");

    // The program's shared pieces the model feeds and reads.
    struct Shared
    {
        RoomBoardIndex &boardIndex;
        RoomsNav &nav; // its feed epoch rises after each confirmed clear
        DiscussionTranscriptCache &transcripts;
        BugReportRecording &claims;
        TaskEventNotifier &taskEvents; // each event nudges the open room's refresh
        const ChildBoardPurgeConfirmation &purgeConfirmation; // asked before sub-boards go
        const TallowinKit::Clock &clock;
        TallowinKit::Sleeper &sleeper;
    };

    WorkPackagesViewModel(std::unique_ptr<WorkPackagesService> service,
                          std::unique_ptr<CoordinationServicing> coordination, QString workspaceId,
                          Shared shared, QObject *parent = nullptr);
    ~WorkPackagesViewModel() override;

    // The user text of a failure; "Something went wrong." for one that is not an API error.
    static QString errorText(const std::optional<APIError> &error);

    // Observed state.
    const QList<WorkPackageSummaryDTO> &summaries() const { return m_summaries; }
    // Every assignment, the rooms screen's included, rebuilds the programs and the index.
    void setSummaries(QList<WorkPackageSummaryDTO> summaries);
    const std::optional<QString> &selectedID() const { return m_selectedID; }
    const std::optional<QString> &selectedProgramID() const { return m_selectedProgramID; }
    void setSelectedProgramID(std::optional<QString> id);
    const std::optional<WorkPackageDetailDTO> &detail() const { return m_detail; }
    // None: the room's own board ("Main").
    const std::optional<QString> &selectedBoardID() const { return m_selectedBoardID; }
    void setSelectedBoardID(std::optional<QString> id);
    const std::optional<WorkPackageDetailDTO> &boardDetail() const { return m_boardDetail; }
    void setBoardDetail(std::optional<WorkPackageDetailDTO> detail);
    bool boardDetailLoading() const { return m_boardDetailLoading; }
    void setBoardDetailLoading(bool loading);
    const std::optional<WorkPackageContent> &selectedContent() const { return m_selectedContent; }
    bool loading() const { return m_loading; }
    bool listLoaded() const { return m_listLoaded; }
    bool detailLoading() const { return m_detailLoading; }
    // Set by the rooms screen around a room creation of its own.
    bool creating() const { return m_creating; }
    void setCreating(bool creating);
    bool busy() const { return m_busy; }
    const std::optional<QString> &error() const { return m_error; }
    void setError(std::optional<QString> error);
    WPFilter filter() const { return m_filter; }
    void setFilter(WPFilter filter);
    const QList<WPProgram> &programs() const { return m_programs; }

    WorkPackagesService &service() { return *m_service; }
    const QString &workspaceId() const { return m_workspaceId; }
    // The room screen that owns the refresh writes its token when shown.
    const std::optional<QUuid> &interiorOwner() const { return m_interiorOwner; }
    void setInteriorOwner(QUuid owner) { m_interiorOwner = owner; }
    const QSet<QString> &purgedRooms() const { return m_purgedRooms; }
    bool isAutoRefreshing() const { return bool(m_autoRefresh); }

    // The board detail when a board is selected, else the room's.
    const std::optional<WorkPackageDetailDTO> &shownDetail() const;
    // The open room's own cards counted (never a sub-board's).
    WPTaskRollup detailRollup() const;

    // Operations; none throws.
    QCoro::Task<> load();
    QCoro::Task<> select(QString roomId);
    QCoro::Task<> openBoard(std::optional<QString> boardId);
    QCoro::Task<> openProgram(WPProgram program);
    QCoro::Task<> openFirstProgramIfNeeded();
    QCoro::Task<> refreshCurrentBoard();
    QCoro::Task<> refreshQuietly(QString roomId);
    void startAutoRefresh();
    void stopAutoRefresh();
    void scheduleNudgeRefresh();
    // Only while that screen still owns the open room.
    void closeInterior(const QString &roomId, const QUuid &owner);
    void returnToMainBoard(const QString &roomId, const QUuid &owner);
    // Deletes the room's unarchived sub-boards once the person confirms; a room is asked at most
    // once per run.
    QCoro::Task<> purgeChildBoards(QString roomId);
    QCoro::Task<> clear(QString id, bool board);
    QCoro::Task<> addTask(QString title, QString summary, std::optional<QString> dueDate);
    // Whether the server deleted the card.
    QCoro::Task<bool> deleteTask(QString cardId);
    QCoro::Task<> archive(QString roomId);
    QCoro::Task<> rename(QString roomId, QString name);
    QCoro::Task<> setSubtitle(QString roomId, QString subtitle);
    // Moves a card between lanes by the lane table's verbs under one acting agent; true when
    // every verb was accepted. A refused verb is recorded as a board-move claim.
    QCoro::Task<bool> moveCard(QString cardId, QString from, QString to,
                               std::optional<QString> agentID, std::optional<QString> reason,
                               bool releaseHold);

Q_SIGNALS:
    void summariesChanged();
    void selectedIDChanged();
    void selectedProgramIDChanged();
    void detailChanged();
    void selectedBoardIDChanged();
    void boardDetailChanged();
    void boardDetailLoadingChanged();
    void selectedContentChanged();
    void loadingChanged();
    void listLoadedChanged();
    void detailLoadingChanged();
    void creatingChanged();
    void busyChanged();
    void errorChanged();
    void filterChanged();
    void programsChanged();

private:
    void setReadError(QString error);
    void clearReadError();
    void setSelectedID(std::optional<QString> id);
    void setDetail(std::optional<WorkPackageDetailDTO> detail);
    void setSelectedContent(std::optional<WorkPackageContent> content);
    void setLoading(bool loading);
    void setListLoaded(bool loaded);
    void setDetailLoading(bool loading);
    void setBusy(bool busy);
    void storeDetail(const WorkPackageDetailDTO &detail, bool board);
    void storeShownDetail(const WorkPackageDetailDTO &detail);
    void dropBoardSelection();
    bool quiet() const { return !m_busy && !m_creating; }
    bool ownsInterior(const QString &roomId, const QUuid &owner) const;
    QCoro::Task<> runAutoRefresh(TallowinKit::CancellationToken cancellation);
    QCoro::Task<> runNudge(TallowinKit::Milliseconds delay,
                           TallowinKit::CancellationToken cancellation);
    // After a card was added, deleted or moved: the shown board and the list read again, then
    // `busy` ends.
    QCoro::Task<> rereadAfterCardChange();
    QCoro::Task<> updateBrief(QString roomId, std::optional<QString> name,
                              std::optional<QString> subtitle);
    QCoro::Task<APIResult<void>> sendVerb(TallowinKit::BoardVerb verb, QString cardId,
                                          QString agentId, std::optional<QString> reason,
                                          bool releaseHold);

    const std::unique_ptr<WorkPackagesService> m_service;
    const std::unique_ptr<CoordinationServicing> m_coordination;
    const QString m_workspaceId;
    Shared m_shared;

    QList<WorkPackageSummaryDTO> m_summaries;
    std::optional<QString> m_selectedID;
    std::optional<QString> m_selectedProgramID;
    std::optional<WorkPackageDetailDTO> m_detail;
    std::optional<QString> m_selectedBoardID;
    std::optional<WorkPackageDetailDTO> m_boardDetail;
    bool m_boardDetailLoading = false;
    std::optional<WorkPackageContent> m_selectedContent;
    bool m_loading = false;
    bool m_listLoaded = false;
    bool m_detailLoading = false;
    bool m_creating = false;
    bool m_busy = false;
    std::optional<QString> m_error;
    // Whether the error came from a read (list, room, board) rather than a person's action: a
    // later successful read takes only its own kind away, so a failed clear or delete stays
    // on the banner until it is dismissed or another action succeeds.
    bool m_errorFromRead = false;
    WPFilter m_filter = WPFilter::Active;
    QList<WPProgram> m_programs;

    TallowinKit::CancellationToken m_autoRefresh;
    QMetaObject::Connection m_nudgeObserver;
    TallowinKit::CancellationToken m_nudge;
    std::optional<TallowinKit::Milliseconds> m_lastNudgeRefreshAt;
    std::optional<QUuid> m_interiorOwner;
    QSet<QString> m_purgedRooms;
};

// The rooms model of one workspace over the program's API client: its REST service and a board
// client over the same client.
std::unique_ptr<WorkPackagesViewModel>
makeWorkPackagesViewModel(APIClient &api, const QString &workspaceId,
                          WorkPackagesViewModel::Shared shared);

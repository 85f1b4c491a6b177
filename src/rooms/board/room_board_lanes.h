#pragma once

#include "coordination/board/work_package_records.h"
#include "tallowin_kit/board_lanes.h"
#include "tallowin_kit/task_status.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

struct DiscussionAgent;
struct RoomBoardColumn;

// A file a card produced.
struct RoomBoardFile
{
    QString objectID;
    QString name;
    QString createdAt; // empty on a card's own files
    std::optional<QString> taskID;
    bool operator==(const RoomBoardFile &) const = default;
};

// A defect filed against a card.
struct RoomBoardDefect
{
    QString objectID;
    QString title;
    QString severity; // "blocking", "rework" or "cosmetic"
    QString defectClass; // words joined by "_", empty when not given
    bool operator==(const RoomBoardDefect &) const = default;
};

// One card as the board shows it, read from a room detail's "contains" link (keyed by
// `taskObjectId` throughout the board). Its lane is the key of the column that holds it.
// A card refers to its link and its files and defects in a block it shares with the other cards
// of its board, and keeps that block alive: a large room's cards are made and dropped without
// copying, or counting references to, each link's strings. A card is a value: it stays valid
// and unchanged after the links it was read from are changed or gone.
class RoomBoardTask
{
public:
    // A card's values, for a card not read from a room's links.
    struct Fields
    {
        QString taskObjectId;
        QString title;
        QString status; // the task status as received, not trimmed or lower-cased
        std::optional<QString> agentID; // the claimant
        QString createdAt; // when the card was put into the room: the link's created_at
        std::optional<QString> blockerReason;
        std::optional<QString> updatedAt;
        std::optional<qint64> step;
        bool held = false;
        std::optional<WPIngestSource> ingestSource;
        std::optional<QString> assigneeID; // assigned, not yet claimed
        QList<RoomBoardFile> files;
        QList<RoomBoardDefect> defects;
    };

    RoomBoardTask(); // every value empty
    RoomBoardTask(
        Fields fields); // NOLINT(google-explicit-constructor): cards are written as values

    const QString &taskObjectId() const { return m_link->target.id; }
    const QString &title() const { return m_link->target.title; }
    const QString &status() const { return m_link->target.task->status; }
    // The status its text names exactly; Unknown for any other text.
    TallowinKit::TaskStatus taskStatus() const { return TallowinKit::taskStatusOf(status()); }
    const std::optional<QString> &agentID() const { return m_link->target.task->agentID; }
    const QString &createdAt() const { return m_link->createdAt; }
    const std::optional<QString> &blockerReason() const
    {
        return m_link->target.task->blockerReason;
    }
    const std::optional<QString> &updatedAt() const { return m_link->target.task->updatedAt; }
    std::optional<qint64> step() const { return m_link->target.task->step; }
    bool held() const { return m_link->target.task->held; }
    const std::optional<WPIngestSource> &ingestSource() const
    {
        return m_link->target.task->ingestSource;
    }
    const std::optional<QString> &assigneeID() const { return m_link->target.task->assigneeID; }
    const QList<RoomBoardFile> &files() const;
    const QList<RoomBoardDefect> &defects() const;
    // The values, to write a changed card from.
    Fields fields() const;

    bool operator==(const RoomBoardTask &other) const;

    // What the cards of one board share: the room's links and the cards' files and defects.
    struct Shared;

private:
    friend QList<RoomBoardColumn> roomBoardTasks(const QList<WorkPackageLinkDTO> &links);
    friend QList<RoomBoardColumn> roomBoardTasks(const WorkPackageDetailDTO &detail);
    RoomBoardTask(std::shared_ptr<const Shared> shared, const WorkPackageLinkDTO *link,
                  qint32 attached);

    std::shared_ptr<const Shared> m_shared;
    const WorkPackageLinkDTO *m_link; // in m_shared, with a task state
    qint32 m_attached; // the card's files and defects in m_shared, or -1 for none
};

// One lane (identity: `key`).
struct RoomBoardColumn
{
    QString key; // a lane key of the kit's lane table
    QString title;
    QList<RoomBoardTask> tasks; // in display order
    bool operator==(const RoomBoardColumn &) const = default;
};

// A completed card the room announces.
struct RoomTaskCompletion
{
    QString id;
    QString taskTitle;
    std::optional<QString> agentID;
    std::optional<QString> displayName;
    bool operator==(const RoomTaskCompletion &) const = default;
};

// The card being dragged, or waiting for the assign sheet.
struct RoomBoardDragRef
{
    QString taskObjectID;
    QString from; // the lane key it was picked up from
    bool operator==(const RoomBoardDragRef &) const = default;
};

// The board of a detail's links: the four core lanes of the kit's lane table, each newest card
// first (ties in link order), then "failed" when it has cards; files from "produced" and defects
// from "has_defect" links, by their metadata's trimmed "task_id".
QList<RoomBoardColumn> roomBoardTasks(const QList<WorkPackageLinkDTO> &links);
// The same board of a detail's links, read through its index when it has one for them.
QList<RoomBoardColumn> roomBoardTasks(const WorkPackageDetailDTO &detail);
QHash<QString, QList<RoomBoardDefect>>
roomBoardDefectsByTask(const QList<WorkPackageLinkDTO> &links);
QHash<QString, QList<RoomBoardFile>> roomBoardFilesByTask(const QList<WorkPackageLinkDTO> &links);

QList<RoomBoardTask> flattenBoardTasks(const QList<RoomBoardColumn> &columns);
// The cards of the first "done" column.
QSet<QString> doneTaskIDs(const QList<RoomBoardColumn> &columns);
// The ids new since the previous set; nothing without one (a first look announces nothing).
QSet<QString> newlyAddedIDs(const std::optional<QSet<QString>> &previous,
                            const QSet<QString> &current);
// The newest `limit` cards by createdAt (ties by id), with their agents' names from the roster.
QList<RoomTaskCompletion> recentCompletions(const QList<RoomBoardTask> &tasks,
                                            const QList<DiscussionAgent> &roster, int limit);

// Whether the card matches the search: an empty query matches all; else the lower-cased title,
// id, file names, defect titles or extra names contain the trimmed, lower-cased query.
bool roomBoardTaskMatches(const RoomBoardTask &task, const QString &query,
                          const QStringList &extraNames);

int boardLanePageCount(int count, int pageSize);
// The page's cards, the page index clamped to the pages that exist.
QList<RoomBoardTask> boardLanePage(const QList<RoomBoardTask> &tasks, int page, int pageSize);

// A card's drag payload: its lane key, "|" and its id.
QString roomBoardDragPayload(const QString &laneKey, const QString &taskObjectId);
// The card of a payload of exactly two non-empty parts; none otherwise.
std::optional<RoomBoardDragRef> roomBoardDragRef(const QString &payload);

// The links whose target is another object, in order.
QList<WorkPackageLinkDTO> linksRemovingTarget(const QList<WorkPackageLinkDTO> &links,
                                              const QString &id);

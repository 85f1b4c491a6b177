/*
 * Groups the flat rooms list into programs, each a root with its child rooms, and answers which
 * programs a filter keeps and which board one opens on. Building comes first: parentKey decides
 * for each room whether it nests, and build sorts the nested ones. Filtering and the focus board
 * then both look at a program through boards(), so a root with milestones is not itself counted as
 * a board.
 */
#include "rooms/work_package_programs.h"

#include <algorithm>

QString wpFilterRawValue(WPFilter filter)
{
    switch (filter) {
    case WPFilter::Active:
        return QStringLiteral("active");
    case WPFilter::Blocked:
        return QStringLiteral("blocked");
    case WPFilter::Shipped:
        return QStringLiteral("shipped");
    case WPFilter::All:
        break;
    }
    return QStringLiteral("all");
}

std::optional<WPFilter> wpFilterFromRawValue(const QString &raw)
{
    // Goes through wpFilterRawValue so that the words are spelled in one place. The match is
    // case-sensitive: "Active" gives none.
    for (WPFilter filter : allWPFilters) {
        if (wpFilterRawValue(filter) == raw)
            return filter;
    }
    return std::nullopt;
}

// A room nests only under another room that is in the list and does not itself have a listed
// parent. With A, B under A and C under B, B gets A's key while C gets none. A key is therefore
// always that of a root, and no child is left without a program.
std::optional<QString> WPProgram::parentKey(const WorkPackageSummaryDTO &room,
                                            const QHash<QString, WorkPackageSummaryDTO> &byID)
{
    if (!room.parentId || *room.parentId == room.id)
        return std::nullopt;
    const auto parent = byID.constFind(*room.parentId);
    if (parent == byID.cend())
        return std::nullopt;
    // A parent that is itself a child makes this a grandchild: shown as a root.
    if (parent->parentId && byID.contains(*parent->parentId))
        return std::nullopt;
    return room.parentId;
}

QList<WPProgram> WPProgram::build(const QList<WorkPackageSummaryDTO> &rooms)
{
    // Indexed in a pass of its own, as a child may come before its parent in the list. Of records
    // sharing an id, lookups see the first.
    QHash<QString, WorkPackageSummaryDTO> byID;
    for (const WorkPackageSummaryDTO &room : rooms) {
        if (!byID.contains(room.id))
            byID.insert(room.id, room);
    }
    QList<WorkPackageSummaryDTO> roots;
    QHash<QString, QList<WorkPackageSummaryDTO>> children;
    for (const WorkPackageSummaryDTO &room : rooms) {
        if (const std::optional<QString> key = parentKey(room, byID))
            children[*key].append(room);
        else
            roots.append(room);
    }
    QList<WPProgram> programs;
    programs.reserve(roots.size());
    for (const WorkPackageSummaryDTO &root : std::as_const(roots)) {
        QList<WorkPackageSummaryDTO> milestones = children.value(root.id);
        std::stable_sort(milestones.begin(), milestones.end(),
                         [](const WorkPackageSummaryDTO &a, const WorkPackageSummaryDTO &b) {
                             if (a.createdAt != b.createdAt)
                                 return a.createdAt < b.createdAt;
                             return a.id < b.id;
                         });
        programs.append({root, milestones});
    }
    return programs;
}

// The pointers lead into this program, so they must not outlive it or a change to its milestones.
QList<const WorkPackageSummaryDTO *> WPProgram::boards() const
{
    QList<const WorkPackageSummaryDTO *> shown;
    if (milestones.isEmpty()) {
        shown.append(&root);
        return shown;
    }
    for (const WorkPackageSummaryDTO &milestone : milestones)
        shown.append(&milestone);
    return shown;
}

QList<WPProgram> WPProgram::filtered(const QList<WPProgram> &programs, WPFilter filter)
{
    const auto anyBoard = [](const WPProgram &program, WPStatus status) {
        const auto boards = program.boards();
        return std::any_of(
            boards.cbegin(), boards.cend(),
            [status](const WorkPackageSummaryDTO *board) { return board->status == status; });
    };
    const auto matches = [&](const WPProgram &program) {
        switch (filter) {
        case WPFilter::Active:
            return anyBoard(program, WPStatus::Active);
        case WPFilter::Blocked:
            return anyBoard(program, WPStatus::Blocked);
        // Open milestones rule a program out even when its root is shipped. Otherwise either all
        // milestones or the root must be shipped: one shipped and one abandoned milestone match
        // only under a shipped root.
        case WPFilter::Shipped: {
            if (program.milestones.isEmpty())
                return program.root.status == WPStatus::Shipped;
            if (anyBoard(program, WPStatus::Blocked) || anyBoard(program, WPStatus::Active))
                return false;
            const bool allShipped = std::all_of(
                program.milestones.cbegin(), program.milestones.cend(),
                [](const WorkPackageSummaryDTO &m) { return m.status == WPStatus::Shipped; });
            return allShipped || program.root.status == WPStatus::Shipped;
        }
        case WPFilter::All:
            break;
        }
        return true;
    };
    QList<WPProgram> kept;
    std::copy_if(programs.cbegin(), programs.cend(), std::back_inserter(kept), matches);
    return kept;
}

std::optional<WorkPackageSummaryDTO> WPProgram::focusBoard() const
{
    const auto shown = boards();
    // Two passes, so that a blocked board wins over an active one listed before it. The result is
    // a copy, and none when every board is closed.
    for (const WorkPackageSummaryDTO *board : shown) {
        if (board->status == WPStatus::Blocked)
            return *board;
    }
    for (const WorkPackageSummaryDTO *board : shown) {
        if (!isClosed(board->status))
            return *board;
    }
    return std::nullopt;
}

#pragma once

#include "coordination/board/work_package_summary.h"

#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <optional>

// The four ways the room list is narrowed.
enum class WPFilter { Active, Blocked, Shipped, All };

inline constexpr std::array<WPFilter, 4> allWPFilters {WPFilter::Active, WPFilter::Blocked,
                                                       WPFilter::Shipped, WPFilter::All};
QString wpFilterRawValue(WPFilter filter);
// The filter whose raw text is `raw` exactly ("active", "blocked", "shipped", "all"), else none.
std::optional<WPFilter> wpFilterFromRawValue(const QString &raw);

// A room shown at top level with the child boards nesting under it (identity: the root's id).
// Nesting is one level only: a grandchild is a program of its own.
struct WPProgram
{
    WorkPackageSummaryDTO root;
    QList<WorkPackageSummaryDTO> milestones; // by created_at as text, then id

    bool operator==(const WPProgram &) const = default;

    // One program per root, in list order.
    static QList<WPProgram> build(const QList<WorkPackageSummaryDTO> &rooms);
    // The id of the room the summary nests under, none for a root.
    static std::optional<QString> parentKey(const WorkPackageSummaryDTO &room,
                                            const QHash<QString, WorkPackageSummaryDTO> &byID);
    // The programs that match the filter, in order.
    static QList<WPProgram> filtered(const QList<WPProgram> &programs, WPFilter filter);
    // The board a program opens on: its first blocked board, else its first one neither shipped
    // nor abandoned; its boards are its milestones, or the root alone without any.
    std::optional<WorkPackageSummaryDTO> focusBoard() const;

private:
    QList<const WorkPackageSummaryDTO *> boards() const;
};

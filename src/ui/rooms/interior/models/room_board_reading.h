#pragma once

#include "coordination/board/work_package_records.h"
#include "coordination/board/work_package_summary.h"
#include "rooms/board/room_board_lanes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class WorkPackagesViewModel;

// What the open room reads of its board off the shared rooms model: the board shown (a child
// board when one is selected, else the room's own), its cards and counts, and the room's child
// boards. Each value is read fresh; it holds nothing of its own.
class RoomBoardReading
{
public:
    static inline const QString generalScope = QStringLiteral("__general__");

    RoomBoardReading(const WorkPackagesViewModel &model, QString roomID);

    // The room is the model's selection and its detail is the room's.
    bool roomDetailLoaded() const;
    // The shown board's links, none while its detail is not loaded.
    QList<WorkPackageLinkDTO> links() const;
    QList<RoomBoardColumn> columns() const;
    bool loaded() const;
    // The shown board's id: the child board, else the model's selection, else the room.
    QString scopeID() const;
    // The Steps scope of the shown board ("__general__" for none).
    QString stepsScopeID() const;
    // The room's own cards with its child boards' counts.
    WPTaskRollup rollup() const;
    // The room's links and the child board's, a file both produced listed once.
    QList<WorkPackageLinkDTO> allLinks() const;
    // Every card of the room and its boards done, and the room's links read with no file made.
    bool doneWithoutFiles() const;
    QStringList childBoardIDs() const;
    // The child board the room shows, when one is selected and known.
    std::optional<WorkPackageSummaryDTO> selectedBoardSummary() const;
    // The shown board's title: the child board's, else the room's.
    QString title() const;
    // The shown board's cards counted.
    WPTaskRollup progress() const;
    bool complete() const;
    // The ids of the shown board's cards, in link order.
    QStringList cardIDs() const;

private:
    const WorkPackagesViewModel &m_model;
    QString m_roomID;
};

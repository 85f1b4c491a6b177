#pragma once

#include "coordination/board/work_package_records.h"
#include "rooms/board/room_board_lanes.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The files agents produced in a room ("produced" links whose target is no card), newest first;
// files of no card are listed too, without a card id.
QList<RoomBoardFile> roomProducedFiles(const QList<WorkPackageLinkDTO> &links);
// The title of the card a file belongs to: the first "contains" link to its card, trimmed; none
// for a file of no card or a blank title.
std::optional<QString> producedFileTaskTitle(const RoomBoardFile &file,
                                             const QList<WorkPackageLinkDTO> &links);
// A short age ("now", "5m", "3h", "2d", "6w"); none for an empty or unreadable time.
std::optional<QString> fileAgeText(const QString &timestamp, const QDateTime &now);
// The symbol of a file's kind, from its extension; "doc" for anything unknown.
QString fileKindSymbol(const QString &name);

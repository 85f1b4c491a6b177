#pragma once

#include "rooms/board/room_board_lanes.h"

#include <QString>

#include <functional>

class APIClient;
class QDialog;
class QWidget;

// What the defect filing sheet is given: the workspace's client, the card the defect is filed
// against, and what it tells once a defect was filed (its id).
struct DefectFilingRequest
{
    APIClient &api;
    QString workspaceId;
    RoomBoardTask card;
    std::function<void(const QString &defectId)> onFiled;
};

// The sheet that files a defect against a board card, as a window-modal dialog the caller shows
// and deletes once closed. The bug-report screens provide the real one; this default has none,
// and the room then drops the request at once.
class DefectFilingSheets
{
public:
    DefectFilingSheets() = default;
    DefectFilingSheets(const DefectFilingSheets &) = delete;
    DefectFilingSheets &operator=(const DefectFilingSheets &) = delete;
    virtual ~DefectFilingSheets() = default;

    virtual QDialog *fileDefect(DefectFilingRequest request, QWidget *window)
    {
        Q_UNUSED(request)
        Q_UNUSED(window)
        return nullptr;
    }
};

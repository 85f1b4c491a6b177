#pragma once

#include "coordination/board/work_package_summary.h"

#include <QString>

class QDialog;
class QWidget;

// The room-setup sheets the Rooms destination presents for a room: its incoming webhooks and
// its remote agents. Each answers a window-modal dialog for the room (the caller shows it and
// deletes it once closed), or none where there is nothing to show; this default has none.
class RoomSetupSheets
{
public:
    virtual ~RoomSetupSheets() = default;
    virtual QDialog *webhooks(const WorkPackageSummaryDTO &room, QWidget *window)
    {
        Q_UNUSED(room)
        Q_UNUSED(window)
        return nullptr;
    }
    virtual QDialog *remoteAgents(const WorkPackageSummaryDTO &room, QWidget *window)
    {
        Q_UNUSED(room)
        Q_UNUSED(window)
        return nullptr;
    }
};

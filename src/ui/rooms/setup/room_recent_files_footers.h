#pragma once

#include "coordination/board/work_package_records.h"
#include "rooms/board/room_board_lanes.h"

#include <QList>
#include <QString>

#include <functional>

class QWidget;
class WorkspaceRosterStore;

// What a room's recent-files footer shows and does: the files the room produced, every link of
// the room (the footer finds the lead file among them), whether to ask the agents for an output
// because the board is done without one, and where its clicks go.
struct RoomRecentFilesFooterInputs
{
    QList<RoomBoardFile> files;
    QList<WorkPackageLinkDTO> links;
    QString roomID;
    QString workspaceID;
    const WorkspaceRosterStore *roster = nullptr; // names the lead's producer
    bool promptForOutput = false;
    // Optional: the footer offers opening a file and the list of all files only once given them;
    // a default that did nothing would offer buttons that do nothing.
    std::function<void(const QString &objectID)> onOpenObject;
    std::function<void()> onShowAllFiles;
};

// Makes the footer under a room's board. The room-setup views provide the real one; this default
// makes none, so the board pane ends with its lanes.
class RoomRecentFilesFooters
{
public:
    RoomRecentFilesFooters() = default;
    RoomRecentFilesFooters(const RoomRecentFilesFooters &) = delete;
    RoomRecentFilesFooters &operator=(const RoomRecentFilesFooters &) = delete;
    virtual ~RoomRecentFilesFooters() = default;

    // Made once per board pane; nullptr: no footer.
    virtual QWidget *makeFooter(QWidget *parent)
    {
        Q_UNUSED(parent)
        return nullptr;
    }
    // Called with what `footer` (one this made) shows now, at each change of the board.
    virtual void update(QWidget *footer, const RoomRecentFilesFooterInputs &inputs)
    {
        Q_UNUSED(footer)
        Q_UNUSED(inputs)
    }

    static RoomRecentFilesFooters &none()
    {
        static RoomRecentFilesFooters nothing;
        return nothing;
    }
};

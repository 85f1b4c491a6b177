#pragma once

#include "coordination/board/work_package_summary.h"
#include "foundation/hook.h"
#include "rooms/room_cast_outcome.h"
#include "rooms/work_package_draft.h"

#include <QString>

#include <functional>
#include <memory>

class QDialog;
class QObject;
class QWidget;
class PersonaReading;
class RoomIntegrationSheets;
class WorkPackagesViewModel;
class WorkspaceRosterStore;

// What the new-room sheet is given: the rooms model (whose `creating` it follows), what it
// hands on, and the stores its team step lists teams from; cancelling is closing the sheet.
struct NewRoomWizardRequest
{
    const WorkPackagesViewModel &rooms;
    Required<void(const WorkPackageDraft &form, const NewRoomTeamChoice &team)> onCreate;
    const PersonaReading &recipes;
    const WorkspaceRosterStore &roster;
};

// What the room team picker is given: the room, the stores it lists teams from, and its two
// actions (go recruiting; pick a team by id). Closing the sheet picks nothing.
struct RoomTeamPickerRequest
{
    QString roomID;
    // The room's name as the rooms model knows it now; empty while it does not know the room yet
    // (a room reopened at launch asks before the list or its detail has come).
    Required<QString()> roomName;
    // The rooms model whose list and selected content the name is read from.
    const WorkPackagesViewModel &rooms;
    const PersonaReading &recipes;
    const WorkspaceRosterStore &roster;
    Required<void()> onRecruit;
    Required<void(const QString &teamId)> onPick;

    // Calls `show` with the room's name now, and again at each change of the rooms model that
    // may name it otherwise, while `context` lives.
    void followName(QObject *context, const std::function<void(const QString &)> &show) const;
};

// The room-setup sheets the Rooms destination presents: the new-room wizard and a room's
// incoming webhooks and remote agents. Each answers a window-modal dialog (the caller shows it
// and deletes it once closed), or none where there is nothing to show. This default offers the
// full create-room form with no team as the wizard and a plain list of the deployed teams as the
// team picker.
class RoomSetupSheets
{
public:
    RoomSetupSheets();
    virtual ~RoomSetupSheets();
    virtual QDialog *newRoomWizard(NewRoomWizardRequest request, QWidget *window);
    virtual QDialog *webhooks(const WorkPackageSummaryDTO &room, QWidget *window);
    virtual QDialog *remoteAgents(const WorkPackageSummaryDTO &room, QWidget *window);
    // The open room's team picker; this default lists the deployed teams by name, with a
    // "Build a team in Teams…" button.
    virtual QDialog *teamPicker(RoomTeamPickerRequest request, QWidget *window);

protected:
    // The webhook and remote-agent sheets over the application's API client; without them
    // neither sheet shows.
    void useIntegrations(std::unique_ptr<RoomIntegrationSheets> integrations);

private:
    std::unique_ptr<RoomIntegrationSheets> m_integrations;
};

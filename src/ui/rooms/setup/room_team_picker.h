#pragma once

#include "coordination/ports/seat_reading.h"
#include "discussion/discussion_agent.h"
#include "foundation/hook.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class QPushButton;
class QVBoxLayout;
class TWText;
class PersonaReading;
class WorkspaceRosterStore;

// "Who's in <room>?" ("Who's in this room?" while the room's name is not known): the deployed
// teams, in the store's order, each picked by a click; and "Build a team in Teams…" and "Not now".
// Each action calls its handler first, then closes the sheet; "Not now" and Escape only close it.
// Lists again whenever the stores change.
class RoomTeamPicker final : public QDialog
{
    Q_OBJECT
public:
    static constexpr int sheetWidth = 420;

    RoomTeamPicker(QString roomID, QString roomName, Required<void()> onRecruit,
                   Required<void(const QString &teamId)> onPick, const PersonaReading &recipes,
                   const WorkspaceRosterStore &roster, QWidget *parent = nullptr);

    // The team's member personas by name when it lists any; else its cast agents as the roster
    // names them; "No members on the roster" without names; two names, then " + n more".
    static QString memberSummary(const DeployedTeam &team, const QList<AgentRecipe> &personas,
                                 const QList<DiscussionAgent> &roster);

    // "Build a team in Teams…" and, without deployed teams, the hint: the place by the
    // sidebar's name for it.
    static QString buildTeamTitle();
    static QString noTeamsHint();

    // The title names the room so (empty: a room whose name is not known yet).
    void setRoomName(const QString &roomName);

    QPushButton *recruitButton() const { return m_recruit; }
    QPushButton *notNowButton() const { return m_notNow; }

private:
    void rebuild();

    const QString m_roomID;
    const Required<void()> m_onRecruit;
    const Required<void(const QString &)> m_onPick;
    const PersonaReading &m_recipes;
    const WorkspaceRosterStore &m_roster;
    TWText *m_title = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QPushButton *m_recruit = nullptr;
    QPushButton *m_notNow = nullptr;
};

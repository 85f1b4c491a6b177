#pragma once

#include "teams/team_retirement.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class AgentStops;
class UserDefaults;
class WorkspaceRealtime;
struct CoordinationServices;
struct SignInServices;
struct TeamServices;

// Agents' identities at the server: retiring the agents the persona library let go, the one-shot
// clean-up of seats the persona migration superseded, and the roster's display names. Main
// thread.
class AgentIdentities final : public QObject
{
    Q_OBJECT
public:
    struct Around
    {
        UserDefaults &defaults;
        SignInServices &signIn;
        TeamServices &teams;
        CoordinationServices &coordination;
        WorkspaceRealtime &realtime;
        AgentStops &stops;
    };

    explicit AgentIdentities(Around around);

    // Stops the retirees here, deletes their identities from the selected workspace one after
    // another, logs how many went and refreshes the roster with its coordinator.
    QCoro::Task<> retire(QList<TeamRetirement::Retiree> retirees, QStringList unexplained,
                         QString reason);
    // Once per device, when the roster has loaded: the persona migration over the roster, then
    // a fresh read of it.
    QCoro::Task<> migratePersonas(QString workspaceId);
    // Once per install, when the roster has loaded: retires the seats the persona migration
    // superseded ("tw.personaMigration.v4.staleSeats" records that it ran).
    QCoro::Task<> cleanUpSupersededSeats();
    // Sends the persona library's display names to the workspace's roster, one rename at a
    // time, then refreshes the roster; nothing at all when nothing is to be renamed.
    QCoro::Task<> syncDisplayNames(QString workspaceId);

private:
    Around m_a;
};

#pragma once

#include "coordination/ports/agent_recipe.h"
#include "foundation/hook.h"
#include "ui/kit/dialog_spec.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

class CLICatalogSource;
class ManagedCoordinatorName;
class RecipeStore;
class WorkspaceRosterStore;

// The lead change of one saved team's page: a weak lead waits for its confirmation, the saved
// team takes the new lead, and a deployed team moves the workspace coordinator to it (seating it
// through the host first when it has no agent, or telling the person to deploy again). Holds
// the page's `leadToConfirm` and `redeployNote`; window-less, main thread.
class TeamLeadChange final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool redeployNote READ redeployNote NOTIFY redeployNoteChanged)
public:
    struct Services
    {
        RecipeStore &store;
        WorkspaceRosterStore &roster;
        const CLICatalogSource &catalog;
        // The live name of the managed coordinator; none: its built-in name.
        const ManagedCoordinatorName *managedName = nullptr;
        // The host's callbacks: the running deployment has its new lead, and seat the new lead
        // of the deployed team (its agent id, none when seating failed).
        Hook<void()> onLeadChanged;
        Hook<QCoro::Task<std::optional<QString>>()> seatNewLead {
            []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }};
    };

    TeamLeadChange(QString teamId, Services services, QObject *parent = nullptr);

    // The member menu's "Make … the lead": asks first for a weak model, else changes at once.
    void makeLead(const AgentRecipe &persona);
    // The managed coordinator leads, without a question.
    void leadWithManagedCoordinator();
    void changeLead(const AgentRecipe &persona);

    // The built-in managed coordinator persona under its live name when one is known.
    AgentRecipe managedCoordinator() const;

    const std::optional<AgentRecipe> &leadToConfirm() const { return m_leadToConfirm; }
    bool redeployNote() const { return m_redeployNote; }
    // The dialogs while their state says so; bind each to a dialog requester and clear the
    // state when the requester's spec empties.
    std::optional<TWDialogSpec> leadConfirmationSpec();
    std::optional<TWDialogSpec> redeployNoteSpec() const;
    void clearLeadToConfirm();
    void clearRedeployNote();

    // "Deploy again to apply".
    static TWDialogSpec redeployToApplyDialog();

Q_SIGNALS:
    void leadToConfirmChanged();
    void redeployNoteChanged();

private:
    QCoro::Task<> doSeatNewLead();
    void setRedeployNote(bool shown);

    const QString m_teamId;
    Services m_services;
    std::optional<AgentRecipe> m_leadToConfirm;
    bool m_redeployNote = false;
};

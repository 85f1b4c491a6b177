#pragma once

#include "coordination/ports/workflow_steps.h"
#include "foundation/hook.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// The one store of Steps lists, of the list each scope (a room id, or "__general__") has armed
// and of each scope's run, over what delivery reads and arms. `WorkflowRecipeFolderStore` keeps
// them in the recipes folder; this default knows no list, arms nothing and keeps no progress.
// Main thread. A signal tells of a change of its field; `onChanged` follows a change of a list or
// an arm, `onProgressChanged` one of a scope's arm or progress made here (never an adopted one).
class WorkflowRecipeStore
    : public QObject
    , public WorkflowSteps
{
    Q_OBJECT

public:
    // What a scope had armed before the last `arm`.
    struct ScopeArm
    {
        std::optional<QString> activeId;
        std::optional<WorkflowStepProgress> progress;
        bool operator==(const ScopeArm &) const = default;
    };

    // The built-in lists.
    virtual QList<WorkflowRecipe> bundled() const { return {}; }
    // The user's lists, in the order of saving.
    virtual QList<WorkflowRecipe> custom() const { return {}; }
    virtual QHash<QString, WorkflowStepProgress> progressByScope() const { return {}; }

    // Every list by name, a user list over a built-in one of its id.
    QList<WorkflowRecipe> recipes() const override { return {}; }
    // A built-in or user-made list by id.
    virtual std::optional<WorkflowRecipe> recipe(const QString &id) const
    {
        Q_UNUSED(id)
        return std::nullopt;
    }
    bool hasRecipe(const QString &id) const { return recipe(id).has_value(); }
    // Whether a built-in list has the id, overridden by a user list or not.
    virtual bool isBundled(const QString &id) const
    {
        Q_UNUSED(id)
        return false;
    }
    // The list armed for the scope, if it resolves.
    virtual std::optional<WorkflowRecipe> activeRecipe(const QString &scope) const
    {
        Q_UNUSED(scope)
        return std::nullopt;
    }
    // The scope's stored progress, else `WorkflowStepProgress::initial()`.
    virtual WorkflowStepProgress progress(const QString &scope) const
    {
        Q_UNUSED(scope)
        return WorkflowStepProgress::initial();
    }
    std::optional<std::pair<WorkflowRecipe, WorkflowStepProgress>>
    activeWithProgress(const QString &scope) const override
    {
        const std::optional<WorkflowRecipe> active = activeRecipe(scope);
        if (!active)
            return std::nullopt;
        return std::pair(*active, progress(scope));
    }

    // Keeps a user list over every one of its id, when the id is a valid slash name and the list
    // has a step; otherwise nothing at all.
    virtual void saveCustom(const WorkflowRecipe &recipe) { Q_UNUSED(recipe) }
    // Drops every user list of the id; arms and progress naming it stay.
    virtual void deleteCustom(const QString &id) { Q_UNUSED(id) }

    using WorkflowSteps::arm;
    // Arms the list for the scope at `at`: the same list keeps its progress, another starts run
    // 1. The scope's previous arm is kept in memory for `restoreArm`.
    virtual void arm(const WorkflowRecipe &recipe, const QString &scope, const QDateTime &at)
    {
        Q_UNUSED(recipe)
        Q_UNUSED(scope)
        Q_UNUSED(at)
    }
    // The arm before the last `arm` comes back (once); without one the fallback list without
    // progress; unarmed when that list does not exist.
    virtual void restoreArm(const QString &scope, const std::optional<QString> &fallbackRecipeId)
    {
        Q_UNUSED(scope)
        Q_UNUSED(fallbackRecipeId)
    }
    // Drops the scope's list and progress and saves both.
    virtual void disarm(const QString &scope) { Q_UNUSED(scope) }

    // The human ticks step `step` (it and every earlier one done) or unticks it (it and every
    // later one not done).
    virtual void markStep(int step, const QString &scope, const QDateTime &at)
    {
        Q_UNUSED(step)
        Q_UNUSED(scope)
        Q_UNUSED(at)
    }
    // The board's step cards point at `step`: only forward, at most just past the last step,
    // or a fresh step-1 card after a finished run starts the next. Whether progress changed.
    virtual bool advanceFromCards(int step, const QString &scope, const QDateTime &at,
                                  bool freshRunCard)
    {
        Q_UNUSED(step)
        Q_UNUSED(scope)
        Q_UNUSED(at)
        Q_UNUSED(freshRunCard)
        return false;
    }
    // The restart button: a finished run's next run, else run 1 again; nothing without stored
    // progress.
    virtual void restartRun(const QString &scope, const QDateTime &at)
    {
        Q_UNUSED(scope)
        Q_UNUSED(at)
    }
    // Stores the scope's progress as given and reports it to the steps sync.
    virtual void setProgress(const WorkflowStepProgress &progress, const QString &scope)
    {
        Q_UNUSED(progress)
        Q_UNUSED(scope)
    }
    // Takes progress from the workspace's shared record for an armed scope, telling no one.
    virtual void adoptProgress(const WorkflowStepProgress &progress, const QString &scope)
    {
        Q_UNUSED(progress)
        Q_UNUSED(scope)
    }

    // The bootstrap sets both for each workspace, replacing the previous ones.
    Hook<void()> onChanged;
    Hook<void(const QString &scope)> onProgressChanged;

Q_SIGNALS:
    void recipesChanged();
    void activeByScopeChanged();
    void progressByScopeChanged();
};

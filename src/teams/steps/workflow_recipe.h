#pragma once

#include "coordination/ports/workflow_steps.h"

#include <QString>

#include <optional>

// The steps store's own API, over what delivery reads and arms. Until the store is built this
// default knows no list, arms nothing and keeps no progress.
class WorkflowRecipeStore : public WorkflowSteps
{
public:
    // Stores a user-made list over the one with its id, when the id passes the store's check
    // and the list has a phase; otherwise nothing.
    virtual void save(const WorkflowRecipe &recipe) { Q_UNUSED(recipe) }
    // A send that armed a list failed: the scope's arm goes back to the list it had (none
    // disarms it).
    virtual void restoreArm(const QString &scope, const std::optional<QString> &fallbackRecipeId)
    {
        Q_UNUSED(scope)
        Q_UNUSED(fallbackRecipeId)
    }
    // The list armed for the scope, if any.
    virtual std::optional<WorkflowRecipe> activeRecipe(const QString &scope) const
    {
        Q_UNUSED(scope)
        return std::nullopt;
    }
    // A built-in or user-made list by id.
    virtual std::optional<WorkflowRecipe> recipe(const QString &id) const
    {
        Q_UNUSED(id)
        return std::nullopt;
    }
    // The scope's stored progress, else the start: step 1 of run 1.
    virtual WorkflowStepProgress progress(const QString &scope) const
    {
        Q_UNUSED(scope)
        WorkflowStepProgress start;
        start.current = 1;
        return start;
    }
    // Stores the scope's progress, saves it and reports it to the steps sync.
    virtual void setProgress(const WorkflowStepProgress &progress, const QString &scope)
    {
        Q_UNUSED(progress)
        Q_UNUSED(scope)
    }
    // Drops the scope's list and progress and saves both.
    virtual void disarm(const QString &scope) { Q_UNUSED(scope) }
};

/*
 * Keeps the lists, the armed recipe id of each scope and the saved progress in public containers
 * that a test can fill or inspect directly. An active recipe is found in two steps, from scope to
 * id and from id to list, so an armed id with no matching list gives nullopt.
 */
#pragma once

#include "teams/steps/workflow_recipe.h"

#include <QHash>
#include <QList>
#include <QString>

// Steps lists armed per scope, with their progress, in memory.
struct StepsStoreDouble final : WorkflowRecipeStore
{
    QList<WorkflowRecipe> lists;
    QHash<QString, QString> armed;
    QHash<QString, WorkflowStepProgress> stored;
    // Counts setProgress() calls only; arming and disarming leave it alone.
    int writes = 0;

    QList<WorkflowRecipe> recipes() const override { return lists; }
    QHash<QString, QString> activeByScope() const override { return armed; }
    void arm(const WorkflowRecipe &recipe, const QString &scope) override
    {
        armed.insert(scope, recipe.id);
    }
    void restoreArm(const QString &scope, const std::optional<QString> &fallbackRecipeId) override
    {
        // No fallback means the scope had nothing to go back to, so its entry goes; stored
        // progress stays.
        if (fallbackRecipeId)
            armed.insert(scope, *fallbackRecipeId);
        else
            armed.remove(scope);
    }
    std::optional<WorkflowRecipe> recipe(const QString &id) const override
    {
        // With duplicate ids the first list wins.
        for (const WorkflowRecipe &list : lists) {
            if (list.id == id)
                return list;
        }
        return std::nullopt;
    }
    std::optional<WorkflowRecipe> activeRecipe(const QString &scope) const override
    {
        return armed.contains(scope) ? recipe(armed.value(scope)) : std::nullopt;
    }
    WorkflowStepProgress progress(const QString &scope) const override
    {
        // Until something is stored for the scope, the base class answers.
        return stored.contains(scope) ? stored.value(scope) : WorkflowRecipeStore::progress(scope);
    }
    void setProgress(const WorkflowStepProgress &progress, const QString &scope) override
    {
        stored.insert(scope, progress);
        ++writes;
    }
    void disarm(const QString &scope) override
    {
        armed.remove(scope);
        stored.remove(scope);
    }
};

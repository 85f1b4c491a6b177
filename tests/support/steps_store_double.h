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
    int writes = 0;

    QHash<QString, QString> activeByScope() const override { return armed; }
    std::optional<WorkflowRecipe> recipe(const QString &id) const override
    {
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

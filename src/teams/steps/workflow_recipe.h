#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// A Steps list a board can follow, as far as the delivery texts read it.
struct WorkflowRecipe
{
    struct Phase
    {
        QString id;
        QString title;
        QString detail;
        bool operator==(const Phase &) const = default;
    };

    QString id;
    QString name;
    QString summary;
    QList<Phase> phases;
    bool operator==(const WorkflowRecipe &) const = default;
};

// Where a board is in its Steps list: `current` is the 1-based step (past the last once the run
// is finished), `run` the number of the current run.
struct WorkflowStepProgress
{
    int current = 0;
    int run = 1;
    bool operator==(const WorkflowStepProgress &) const = default;
};

// The Steps lists and which one each scope has armed. Until the steps store is built this
// default knows no list and arms nothing.
class WorkflowRecipeStore
{
public:
    virtual ~WorkflowRecipeStore() = default;

    // Every Steps list, the built-in ones and the user's.
    virtual QList<WorkflowRecipe> recipes() const { return {}; }
    // Scope -> id of the armed list.
    virtual QHash<QString, QString> activeByScope() const { return {}; }
    // The list armed for the scope with its progress.
    virtual std::optional<std::pair<WorkflowRecipe, WorkflowStepProgress>>
    activeWithProgress(const QString &scope) const
    {
        Q_UNUSED(scope)
        return std::nullopt;
    }
    // Stores a user-made list over the one with its id, when the id passes the store's check
    // and the list has a phase; otherwise nothing.
    virtual void save(const WorkflowRecipe &recipe) { Q_UNUSED(recipe) }
    // Arms the list for the scope (a new run when the list changes) and saves.
    virtual void arm(const WorkflowRecipe &recipe, const QString &scope)
    {
        Q_UNUSED(recipe)
        Q_UNUSED(scope)
    }
    // A send that armed a list failed: the scope's arm goes back to the list it had (none
    // disarms it).
    virtual void restoreArm(const QString &scope, const std::optional<QString> &fallbackRecipeId)
    {
        Q_UNUSED(scope)
        Q_UNUSED(fallbackRecipeId)
    }
};

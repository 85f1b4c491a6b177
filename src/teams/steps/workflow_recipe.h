#pragma once

#include <QDateTime>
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
// is finished), `run` the number of the current run; who moved it last, when, and when the run
// began (none for the first run).
struct WorkflowStepProgress
{
    struct Source
    {
        enum class Kind { reported, human, cards };
        Kind kind = Kind::human;
        // The reporting agent.
        QString agentID;
        bool operator==(const Source &) const = default;
        static Source reported(const QString &agentID) { return {Kind::reported, agentID}; }
    };

    int current = 0;
    int run = 1;
    std::optional<Source> source;
    std::optional<QDateTime> at;
    std::optional<QDateTime> runStartedAt;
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

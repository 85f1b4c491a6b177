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

// What delivery reads of the Steps lists and which one each scope has armed, and the arm a
// "/<id>" command makes. The steps store implements it; until it is built this default knows no
// list and arms nothing.
class WorkflowSteps
{
public:
    virtual ~WorkflowSteps() = default;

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
    // Arms the list for the scope (a new run when the list changes) and saves.
    virtual void arm(const WorkflowRecipe &recipe, const QString &scope)
    {
        Q_UNUSED(recipe)
        Q_UNUSED(scope)
    }
};

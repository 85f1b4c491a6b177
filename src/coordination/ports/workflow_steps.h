#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

// A Steps list a board can follow: its id is the slash name ("/<id>" in the composer), its
// phases count from 1 in order. Equality takes the phase ids in, so a list typed again by hand
// is not the list it copies.
struct WorkflowRecipe
{
    struct Phase
    {
        QUuid id;
        QString title;
        QString detail;
        bool operator==(const Phase &) const = default;
    };

    QString id;
    QString name;
    QString summary;
    QList<Phase> phases;
    bool operator==(const WorkflowRecipe &) const = default;

    // Not empty, and only ASCII a-z, 0-9 and "-", never a leading "-".
    static bool isValidSlashName(const QString &text)
    {
        if (text.isEmpty() || text.front() == u'-')
            return false;
        return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
            const char16_t u = c.unicode();
            return (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'-';
        });
    }
};

// Where a scope is in its Steps list: `current` is the 1-based step under way (past the last
// once the run is finished; readers test `current > n`), `run` the pass through the list; who
// set it last, when (none before anything was set in the run), and when the run began (reports
// and cards from before it do not count).
struct WorkflowStepProgress
{
    struct Source
    {
        enum class Kind { Human, Reported, Cards };
        Kind kind = Kind::Human;
        // The reporting agent, as its chat line wrote it; empty for the other kinds.
        QString agentID;
        bool operator==(const Source &) const = default;
        static Source human() { return {Kind::Human, {}}; }
        static Source reported(const QString &agentID) { return {Kind::Reported, agentID}; }
        static Source cards() { return {Kind::Cards, {}}; }
    };

    int current = 1;
    Source source;
    std::optional<QDateTime> at;
    int run = 1;
    std::optional<QDateTime> runStartedAt;
    bool operator==(const WorkflowStepProgress &) const = default;

    // Step 1 of run 1, set by nobody yet.
    static const WorkflowStepProgress &initial()
    {
        static const WorkflowStepProgress start;
        return start;
    }

    // Step 1 of the next run, set by `by` at `time`; the new run counts from this run's last
    // change (or from `time` when nothing was set). The run number stops at the largest int.
    WorkflowStepProgress nextRun(const Source &by, const QDateTime &time) const
    {
        WorkflowStepProgress next;
        next.current = 1;
        next.source = by;
        next.at = time;
        next.run = run == std::numeric_limits<int>::max() ? run : run + 1;
        next.runStartedAt = at ? *at : time;
        return next;
    }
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

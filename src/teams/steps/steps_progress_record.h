#pragma once

#include "teams/steps/workflow_recipe.h"

#include <QString>

#include <optional>

// A room's run as the workspace shares it, in the fact "steps-progress:<room id>": the list
// and its step count, the run, the step under way, who set it, and stamps in `stepsTimestamp`
// form. Pure, apart from `fromLocal`, which reads the store (main thread).
struct StepsProgressRecord
{
    int v = 1;
    QString set;
    int total = 0;
    int run = 1;
    std::optional<QString> runStartedAt;
    int current = 1;
    QString toldBy; // "human", "coordinator" or "cards"
    std::optional<QString> toldByAgent;
    std::optional<QString> at;
    QString updatedAt;
    bool operator==(const StepsProgressRecord &) const = default;

    // The scope's armed list and progress (run and step brought within range); none unarmed.
    static std::optional<StepsProgressRecord>
    fromLocal(const QString &scope, const WorkflowRecipeStore &store, const QDateTime &now);
    // A received text that decodes with version 1, a valid slash name and steps in range.
    static std::optional<StepsProgressRecord> parse(const QString &text);

    WorkflowStepProgress progress() const;
    // Compact, keys sorted, absent fields left out.
    QString jsonText() const;
    bool equalIgnoringUpdatedAt(const StepsProgressRecord &other) const;
};

// Whether stamp `a` is strictly later than `b`: as times when both read, else as texts.
bool isNewerStamp(const QString &a, const QString &b);

namespace StepsProgressMerge {

struct Action
{
    enum class Kind { Adopt, Push, None };
    Kind kind = Kind::None;
    std::optional<StepsProgressRecord> record; // what `adopt` takes
    bool operator==(const Action &) const = default;
};

// Adopt the workspace's record, push the local one, or nothing: the workspace wins only when it
// was built after the last agreement, or (with none) after this host's own last change.
Action decide(const StepsProgressRecord &local, const std::optional<StepsProgressRecord> &remote,
              const std::optional<StepsProgressRecord> &lastSynced);

} // namespace StepsProgressMerge

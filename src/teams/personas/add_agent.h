#pragma once

#include "coordination/ports/agent_recipe.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The rules of adding one persona to a team: its steps, the face colours, the first draft, the
// name check and the composed instructions. Pure; any thread.
namespace AddAgent {

enum class Step { Purpose = 1, Identity = 2, Model = 3, Review = 4 };

// None for 0 or anything above 4.
std::optional<Step> stepFromRaw(int raw);
QString stepTitle(Step step);
std::optional<Step> previous(Step step);
std::optional<Step> next(Step step);

// The colours of the eight faces, face 1 first.
const std::array<QString, 8> &palette();
// The colour of face n, wrapping as (n - 1) mod 8.
QString paletteColor(int face);

// The first draft of a new persona for a CLI kind: the blank custom persona with no role, the
// face and colour picked by `seed`, "medium" when the kind offers it.
AgentRecipe newDraft(const QString &kind, const QStringList &efforts, int seed);
// "Give this agent a name." or the clash with a teammate (compared ignoring case, trimmed);
// none for a fine name.
std::optional<QString> nameProblem(const QString &name, const QStringList &teammates);
// "Name 2", "Name 3", ...: the first no teammate has.
QString freeName(const QString &name, const QStringList &teammates);
// Of "low", "medium", "high", those in the list, in that order.
QStringList offeredEfforts(const QStringList &efforts);
QString reasoningLabel(const QString &effort, const QStringList &efforts);
bool canContinue(Step from, const AgentRecipe &draft, const QStringList &teammates);
// "You are Ada, the team's code reviewer. Your job: ... Say what you changed ..."
QString instructions(const QString &name, const QString &role, const QString &job);

} // namespace AddAgent

#pragma once

#include "agents/adapters/cli_readiness_store.h"
#include "coordination/ports/agent_recipe.h"
#include "teams/personas/team_records.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// How a team's bench is ordered and grouped: pure readings of personas, saved teams and the
// tools' readiness here.
namespace BenchGrouping {

enum class Scheme { Function, Provider, ReadyHere };
// "function", "provider", "readyHere".
QString schemeKey(Scheme scheme);
// "provider" and "readyHere" exactly; anything else (other case, empty, unknown) is Function.
Scheme schemeFromRaw(const QString &raw);

// The function classes in bucket order.
enum class Function {
    Lead,
    Plan,
    Coding,
    Review,
    Writing,
    Design,
    Research,
    Ideas,
    Ship,
    Docs,
    Other
};
QString functionKey(Function function);
QString functionLabel(Function function);
// By keywords of the lower-cased role, the first matching list deciding.
Function functionOf(const AgentRecipe &persona);

struct Bucket
{
    QString key;
    QString label;
    QList<AgentRecipe> agents;

    bool operator==(const Bucket &) const = default;
};

enum class CompareSort { None, Name, Model };

// The non-empty buckets in display order, each bucket's personas in input order.
QList<Bucket> buckets(const QList<AgentRecipe> &personas, Scheme scheme,
                      const CLIReadinessMap &readiness, const CLIModelMap &models);
// Most used first: 3 for each saved team a persona leads, 1 for each it is a member of; ties
// keep input order.
QList<AgentRecipe> rankByTeamUse(const QList<AgentRecipe> &personas, const QList<SavedTeam> &teams);
// The number of saved teams that lead with or include the persona.
int teamUseCount(const QString &personaId, const QList<SavedTeam> &teams);
// "all" or a key no bucket has: every persona; else the first bucket of that key.
QList<AgentRecipe> members(const QString &tab, const QList<AgentRecipe> &all,
                           const QList<Bucket> &buckets);
// The role matched to find alternatives: a trailing coding tool's name in brackets dropped
// (its kind, an alias or another name of the coding tools' table), blanks
// trimmed, two old names mapped to their new ones.
QString canonicalRole(const QString &role);
// The library's other personas of the same canonical role, in library order.
QList<AgentRecipe> alternatives(const AgentRecipe &persona, const QList<AgentRecipe> &library);
// A coding tool's provider name ("Claude", "Codex", ...), "Local" for the tool that runs local
// models; other kinds by their client display name.
QString toolLabel(const QString &kind);

} // namespace BenchGrouping

namespace TeamsHome {

// The library's personas that are neither the team's lead nor its members and not retired,
// stranded ones last.
QList<AgentRecipe> benchCandidates(const QList<AgentRecipe> &library, const SavedTeam &team,
                                   const CLIReadinessMap &readiness);

// What the team pages drag: a bench persona or a member, carried as plain text
// ("tallowin.bench:<id>", "tallowin.member:<id>").
struct Drag
{
    enum class Kind { BenchPersona, Member };
    Kind kind = Kind::BenchPersona;
    QString recipeId;

    bool operator==(const Drag &) const = default;

    static Drag benchPersona(const QString &recipeId) { return {Kind::BenchPersona, recipeId}; }
    static Drag member(const QString &recipeId) { return {Kind::Member, recipeId}; }

    QString text() const;
    // None for a text with neither prefix, or a prefix with nothing after it.
    static std::optional<Drag> decode(const QString &text);
    static std::optional<Drag> fromText(const QString &text) { return decode(text); }
};

// The member ids of dropped texts, in drop order, duplicates kept.
QStringList droppedMemberIds(const QStringList &texts);
// The bench persona ids of dropped texts, in drop order, duplicates kept.
QStringList droppedBenchIds(const QStringList &texts);

} // namespace TeamsHome

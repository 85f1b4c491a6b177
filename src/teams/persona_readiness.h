#pragma once

#include "agents/adapters/cli_readiness_store.h"
#include "coordination/ports/agent_recipe.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct CLICatalog;

// Whether a persona can run on this computer now, and what stops it.
struct PersonaAvailability
{
    enum class Case { NeedsSignIn, NeedsInstall, ModelUnavailable, Ready, Unknown };
    Case kase = Case::Unknown;
    QString kind; // the three blocked cases
    QString model; // ModelUnavailable: the preferred model

    bool isBlocked() const { return kase != Case::Ready && kase != Case::Unknown; }
    bool operator==(const PersonaAvailability &) const = default;

    // "Sign in to Codex", "Needs Codex", "No <model> in Codex"; none when nothing blocks.
    std::optional<QString> shortReason() const;
};

// The short name of the model the persona will run ("Opus 5.5"), resolved through the catalog
// without an installed version.
QString modelLabel(const AgentRecipe &persona, const CLICatalog &catalog);
// Whether the persona may lead a team: not an on-device ("ollama", exactly) or remote one.
bool canLead(const AgentRecipe &persona);

// Pure readings of personas against the CLI readiness map and the tools' live model lists.
namespace PersonaReadiness {

// One reason one or more personas cannot run here.
struct Blocker
{
    QString kind;
    PersonaAvailability availability;
    int count = 0;

    bool operator==(const Blocker &) const = default;
};

// The persona's own kind, else the kind of its preferred model.
QString toolKind(const AgentRecipe &persona);
PersonaAvailability toolAvailability(const QString &kind, const CLIReadinessMap &readiness);
PersonaAvailability availability(const AgentRecipe &persona, const CLIReadinessMap &readiness,
                                 const CLIModelMap &liveModels);
// Other tool kinds (of the coding tools only, when asked) that are usable here, in ascending
// order.
QStringList recastOptions(const AgentRecipe &persona, const CLIReadinessMap &readiness,
                          bool codingToolsOnly);
// The one other tool usable here that a persona blocked here moves to (its tier's model there);
// none while the persona runs here, and when no tool or several could take it.
std::optional<QString> portableKind(const AgentRecipe &persona, const CLIReadinessMap &readiness,
                                    const CLIModelMap &liveModels);
// The personas as they would run here: each that `portableKind` moves, on that tool.
QList<AgentRecipe> asTheyRunHere(const QList<AgentRecipe> &personas,
                                 const CLIReadinessMap &readiness, const CLIModelMap &liveModels);
// At most one blocker per tool kind, in ascending order of kind.
QList<Blocker> blockers(const QList<AgentRecipe> &personas, const CLIReadinessMap &readiness,
                        const CLIModelMap &liveModels);
// "2 personas need Codex, which isn’t installed" and its sign-in and model forms.
QString blockerSentence(const Blocker &blocker);
// The sentences as one: "S1; S2; and S3."; none for no blockers.
std::optional<QString> summary(const QList<Blocker> &blockers);
// "1 persona needs Codex", "3 personas must sign in to Cursor", "2 personas want a model ...";
// for several tools "N personas need setup before they can join your team". No full stop.
std::optional<QString> recruitNotice(const QList<Blocker> &blockers);
// The personas whose tool is blocked with nothing to re-cast to go last; input order otherwise.
QList<AgentRecipe> sorted(const QList<AgentRecipe> &personas, const CLIReadinessMap &readiness,
                          bool codingToolsOnly);
// The fallback model the persona will run on: the tool lists its fallback but not its
// preferred model.
std::optional<QString> degradedModel(const AgentRecipe &persona, const CLIModelMap &liveModels);

} // namespace PersonaReadiness

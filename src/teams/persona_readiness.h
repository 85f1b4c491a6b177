#pragma once

#include "agents/adapters/cli_readiness_store.h"
#include "coordination/ports/agent_recipe.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Whether a persona can run on this computer now, and what stops it.
struct PersonaAvailability
{
    enum class Case { NeedsSignIn, NeedsInstall, ModelUnavailable, Ready, Unknown };
    Case kase = Case::Unknown;
    QString kind; // the three blocked cases
    QString model; // ModelUnavailable: the preferred model

    bool isBlocked() const { return kase != Case::Ready && kase != Case::Unknown; }
    bool operator==(const PersonaAvailability &) const = default;
};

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
// At most one blocker per tool kind, in ascending order of kind.
QList<Blocker> blockers(const QList<AgentRecipe> &personas, const CLIReadinessMap &readiness,
                        const CLIModelMap &liveModels);
// "2 personas need Codex, which isn’t installed" and its sign-in and model forms.
QString blockerSentence(const Blocker &blocker);
// The sentences as one: "S1; S2; and S3."; none for no blockers.
std::optional<QString> summary(const QList<Blocker> &blockers);

} // namespace PersonaReadiness

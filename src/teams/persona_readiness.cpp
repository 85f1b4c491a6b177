#include "teams/persona_readiness.h"

#include "agents/adapters/agent_client_texts.h"
#include "agents/adapters/cli_invoke.h"

#include <QMap>

#include <algorithm>

namespace {

// The tool kinds the CLI command table knows, in ascending order.
QStringList knownToolKinds()
{
    QStringList kinds = cliExecutableNames().keys();
    std::sort(kinds.begin(), kinds.end());
    return kinds;
}

const QStringList &codingTools()
{
    static const QStringList tools {QStringLiteral("claude"), QStringLiteral("codex"),
                                    QStringLiteral("cursor"), QStringLiteral("antigravity")};
    return tools;
}

bool isUsable(CLIReadiness readiness)
{
    return readiness == CLIReadiness::Ready || readiness == CLIReadiness::UnknownAuth;
}

} // namespace

namespace PersonaReadiness {

QString toolKind(const AgentRecipe &persona)
{
    return persona.kind ? *persona.kind : cliKindForModel(persona.model.prefers);
}

PersonaAvailability toolAvailability(const QString &kind, const CLIReadinessMap &readiness)
{
    using Case = PersonaAvailability::Case;
    if (!cliExecutableNames().contains(kind) || !readiness.contains(kind))
        return {};
    switch (readiness.value(kind)) {
    case CLIReadiness::SignedOut:
        return {Case::NeedsSignIn, kind, {}};
    case CLIReadiness::Missing:
    case CLIReadiness::CannotRun:
        return {Case::NeedsInstall, kind, {}};
    case CLIReadiness::Ready:
    case CLIReadiness::UnknownAuth:
        break;
    }
    return {Case::Ready, {}, {}};
}

PersonaAvailability availability(const AgentRecipe &persona, const CLIReadinessMap &readiness,
                                 const CLIModelMap &liveModels)
{
    const QString kind = toolKind(persona);
    const PersonaAvailability tool = toolAvailability(kind, readiness);
    if (tool.kase != PersonaAvailability::Case::Ready)
        return tool;
    const QStringList models = liveModels.value(kind);
    if (models.isEmpty() || models.contains(persona.model.prefers)
        || (!persona.model.degradesTo.isEmpty() && models.contains(persona.model.degradesTo)))
        return tool;
    return {PersonaAvailability::Case::ModelUnavailable, kind, persona.model.prefers};
}

QStringList recastOptions(const AgentRecipe &persona, const CLIReadinessMap &readiness,
                          bool codingToolsOnly)
{
    const QString own = toolKind(persona);
    QStringList options;
    for (const QString &kind : knownToolKinds()) {
        if (kind == own || (codingToolsOnly && !codingTools().contains(kind)))
            continue;
        const auto entry = readiness.constFind(kind);
        if (entry != readiness.constEnd() && isUsable(*entry))
            options.append(kind);
    }
    return options;
}

QList<Blocker> blockers(const QList<AgentRecipe> &personas, const CLIReadinessMap &readiness,
                        const CLIModelMap &liveModels)
{
    QMap<QString, Blocker> groups;
    for (const AgentRecipe &persona : personas) {
        const PersonaAvailability found = availability(persona, readiness, liveModels);
        if (!found.isBlocked())
            continue;
        const QString kind = toolKind(persona);
        auto group = groups.find(kind);
        if (group == groups.end())
            group = groups.insert(kind, Blocker {kind, found, 0});
        ++group->count;
    }
    QList<Blocker> out;
    for (const QString &kind : knownToolKinds())
        if (groups.contains(kind))
            out.append(groups.value(kind));
    return out;
}

QString blockerSentence(const Blocker &blocker)
{
    const QString tool = clientDisplayName(blocker.kind);
    QString sentence = QString::number(blocker.count)
        + (blocker.count == 1 ? QStringLiteral(" persona needs")
                              : QStringLiteral(" personas need"));
    switch (blocker.availability.kase) {
    case PersonaAvailability::Case::NeedsInstall:
        return sentence + QLatin1Char(' ') + tool + QStringLiteral(", which isn\u2019t installed");
    case PersonaAvailability::Case::ModelUnavailable:
        return sentence + QStringLiteral(" a model ") + tool
            + QStringLiteral(" doesn\u2019t offer on this computer");
    default:
        return sentence + QLatin1Char(' ') + tool + QStringLiteral(", which isn\u2019t signed in");
    }
}

std::optional<QString> summary(const QList<Blocker> &blockers)
{
    if (blockers.isEmpty())
        return std::nullopt;
    QStringList sentences;
    for (const Blocker &blocker : blockers)
        sentences << blockerSentence(blocker);
    if (sentences.size() == 1)
        return sentences.first() + QLatin1Char('.');
    const QString last = sentences.takeLast();
    return sentences.join(QStringLiteral("; ")) + QStringLiteral("; and ") + last
        + QLatin1Char('.');
}

} // namespace PersonaReadiness

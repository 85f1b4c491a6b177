/*
 * Works out whether personas can run here and turns the answer into labels, alternatives and
 * notices. Each check starts from toolKind, looks that kind up in the readiness map, and then, for
 * a tool that is ready, compares the persona's models with the tool's live list. The blocked
 * results feed two paths: portableKind and asTheyRunHere move a persona to another usable tool,
 * while blockers groups them per tool for summary and recruitNotice to word. Nothing is kept
 * between calls except the list of coding tools.
 */
#include "teams/persona_readiness.h"

#include "agents/adapters/agent_client_texts.h"
#include "agents/adapters/cli_invoke.h"
#include "agents/adapters/coding_tools.h"
#include "tallowin_kit/agent_intro.h"
#include "tallowin_kit/coordination_contract.h"
#include "teams/catalog/cli_catalog.h"
#include "teams/personas/model_ladder.h"
#include "teams/personas/model_resolution.h"

#include <QMap>

#include <algorithm>

namespace {

// The tool kinds the CLI command table knows, in ascending order.
QStringList knownToolKinds()
{
    // Sorted here because recastOptions and blockers take their output order straight from this
    // list.
    QStringList kinds = cliExecutableNames().keys();
    std::sort(kinds.begin(), kinds.end());
    return kinds;
}

const QStringList &codingTools()
{
    // Built on the first call and kept for the life of the program, so callers may hold the
    // reference.
    static const QStringList tools = CodingTools::cliKinds();
    return tools;
}

bool isUsable(CLIReadiness readiness)
{
    // A tool whose sign-in state could not be determined counts as usable, matching
    // toolAvailability, which reports it as Ready.
    return readiness == CLIReadiness::Ready || readiness == CLIReadiness::UnknownAuth;
}

} // namespace

std::optional<QString> PersonaAvailability::shortReason() const
{
    // Computed before the switch although the unblocked cases ignore it; those carry no reason and
    // fall through to none.
    const QString tool = clientDisplayName(kind);
    switch (kase) {
    case Case::NeedsSignIn:
        return QStringLiteral("Sign in to ") + tool;
    case Case::NeedsInstall:
        return QStringLiteral("Needs ") + tool;
    case Case::ModelUnavailable:
        return QStringLiteral("No ") + model + QStringLiteral(" in ") + tool;
    case Case::Ready:
    case Case::Unknown:
        break;
    }
    return std::nullopt;
}

QString modelLabel(const AgentRecipe &persona, const CLICatalog &catalog)
{
    // The effective kind is used here, not toolKind, so the label follows the same resolution as
    // leadCautionGrade.
    const QString id = resolvedModel(persona.model, persona.effectiveKind(), catalog, std::nullopt);
    return TallowinKit::AgentIntro::displayName(id);
}

bool canLead(const AgentRecipe &persona)
{
    const QString kind = persona.effectiveKind();
    // The kind as written: a local model tool's kind in other letters is a remote one.
    if (const CodingTool *tool = CodingTools::withKind(kind); tool && tool->runsLocalModels)
        return false;
    // Reached by kinds the table does not mark as running local models; this second test turns
    // away the remote ones.
    return TallowinKit::CoordinationContract::isLocalKind(kind);
}

namespace PersonaReadiness {

QString toolKind(const AgentRecipe &persona)
{
    // A kind that is present but empty still wins; the preferred model is consulted just when the
    // persona has no kind at all.
    return persona.kind ? *persona.kind : cliKindForModel(persona.model.prefers);
}

PersonaAvailability toolAvailability(const QString &kind, const CLIReadinessMap &readiness)
{
    using Case = PersonaAvailability::Case;
    // A kind outside the command table, or one with no readiness entry yet, yields the default
    // Unknown. Unknown is not blocked, so a persona is not reported as stuck before its tool has
    // been checked.
    if (!cliExecutableNames().contains(kind) || !readiness.contains(kind))
        return {};
    switch (readiness.value(kind)) {
    case CLIReadiness::SignedOut:
        return {Case::NeedsSignIn, kind, {}};
    // A tool that is present but cannot run is treated like a missing one, so both lead to the
    // install wording.
    case CLIReadiness::Missing:
    case CLIReadiness::CannotRun:
        return {Case::NeedsInstall, kind, {}};
    case CLIReadiness::Ready:
    case CLIReadiness::UnknownAuth:
        break;
    }
    // Ready carries no kind or model, so two ready results compare equal whichever tool they came
    // from.
    return {Case::Ready, {}, {}};
}

PersonaAvailability availability(const AgentRecipe &persona, const CLIReadinessMap &readiness,
                                 const CLIModelMap &liveModels)
{
    const QString kind = toolKind(persona);
    const PersonaAvailability tool = toolAvailability(kind, readiness);
    // Blocked and Unknown results both end here; a model list says something useful for a ready
    // tool alone.
    if (tool.kase != PersonaAvailability::Case::Ready)
        return tool;
    const QStringList models = liveModels.value(kind);
    // An empty list, which is also what value() gives for a kind with no entry, proves nothing and
    // lets the persona pass. Otherwise one listed model is enough: with models {a, b}, preferred x
    // and fallback b, the result stays Ready and degradedModel names b.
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
        // A kind with no entry is not offered. This is stricter than toolAvailability, which
        // leaves such a kind Unknown and unblocked, because a move needs a tool known to work.
        if (entry != readiness.constEnd() && isUsable(*entry))
            options.append(kind);
    }
    return options;
}

std::optional<QString> portableKind(const AgentRecipe &persona, const CLIReadinessMap &readiness,
                                    const CLIModelMap &liveModels)
{
    // A missing model blocks as much as a missing tool does, so a persona can move even though its
    // own tool is ready.
    if (!availability(persona, readiness, liveModels).isBlocked())
        return std::nullopt;
    const QStringList options = recastOptions(persona, readiness, false);
    // With two or more candidates there is no rule for choosing between them, so the persona stays
    // put; zero candidates gives none as well.
    return options.size() == 1 ? std::optional(options.first()) : std::nullopt;
}

QList<AgentRecipe> asTheyRunHere(const QList<AgentRecipe> &personas,
                                 const CLIReadinessMap &readiness, const CLIModelMap &liveModels)
{
    QList<AgentRecipe> here;
    for (const AgentRecipe &persona : personas) {
        const std::optional<QString> kind = portableKind(persona, readiness, liveModels);
        // Personas that do not move are copied unchanged, so the result has the same length and
        // order as the input.
        here.append(kind ? switchedToKind(persona, *kind) : persona);
    }
    return here;
}

QList<Blocker> blockers(const QList<AgentRecipe> &personas, const CLIReadinessMap &readiness,
                        const CLIModelMap &liveModels)
{
    // Every persona in a group shares a tool kind, hence the same tool result, so their blocked
    // cases agree; the wanted model is all that can differ between them.
    QMap<QString, Blocker> groups;
    for (const AgentRecipe &persona : personas) {
        const PersonaAvailability found = availability(persona, readiness, liveModels);
        if (!found.isBlocked())
            continue;
        const QString kind = toolKind(persona);
        auto group = groups.find(kind);
        // The first blocked persona of a kind supplies the availability and later ones just raise
        // the count. Two personas wanting different unlisted models give one blocker with count 2
        // and the first one's model; the sentences below name no model, so they hold for both.
        if (group == groups.end())
            group = groups.insert(kind, Blocker {kind, found, 0});
        ++group->count;
    }
    QList<Blocker> out;
    // No group is lost in this walk: a kind outside the table comes back as Unknown from
    // toolAvailability and never forms a group.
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
    // For blockers built above this is the sign-in case, since Ready and Unknown are filtered out
    // before grouping.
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
    // The last sentence is taken off before joining so that it alone gets the "and". Two sentences
    // become "S1; and S2.", the comma-free form of the same pattern.
    const QString last = sentences.takeLast();
    return sentences.join(QStringLiteral("; ")) + QStringLiteral("; and ") + last
        + QLatin1Char('.');
}

std::optional<QString> recruitNotice(const QList<Blocker> &blockers)
{
    if (blockers.isEmpty())
        return std::nullopt;
    int total = 0;
    for (const Blocker &blocker : blockers)
        total += blocker.count;
    const QString count = QString::number(total);
    // Blockers are one per tool, so more than one means several tools and no single name or remedy
    // fits the notice.
    if (blockers.size() > 1)
        return count + QStringLiteral(" personas need setup before they can join your team");
    const Blocker &only = blockers.first();
    const QString tool = clientDisplayName(only.kind);
    const bool one = total == 1;
    const QString head = count + (one ? QStringLiteral(" persona") : QStringLiteral(" personas"));
    switch (only.availability.kase) {
    case PersonaAvailability::Case::NeedsInstall:
        return head + (one ? QStringLiteral(" needs ") : QStringLiteral(" need ")) + tool;
    case PersonaAvailability::Case::ModelUnavailable:
        return head + QStringLiteral(" want") + (one ? QStringLiteral("s") : QString())
            + QStringLiteral(" a model ") + tool + QStringLiteral(" doesn\u2019t offer");
    // "must" reads the same for one persona or many, so unlike the other forms it needs no
    // singular variant.
    default:
        return head + QStringLiteral(" must sign in to ") + tool;
    }
}

QList<AgentRecipe> sorted(const QList<AgentRecipe> &personas, const CLIReadinessMap &readiness,
                          bool codingToolsOnly)
{
    QList<AgentRecipe> runnable;
    QList<AgentRecipe> stranded;
    for (const AgentRecipe &persona : personas) {
        // Model lists are not consulted here, so a persona whose tool is ready but lacks its model
        // still sorts among the runnable ones.
        const bool blocked = toolAvailability(toolKind(persona), readiness).isBlocked();
        // A blocked persona with at least one usable alternative stays in front; passing
        // codingToolsOnly can strand one whose sole alternative is not a coding tool.
        if (blocked && recastOptions(persona, readiness, codingToolsOnly).isEmpty())
            stranded.append(persona);
        else
            runnable.append(persona);
    }
    return runnable + stranded;
}

std::optional<QString> degradedModel(const AgentRecipe &persona, const CLIModelMap &liveModels)
{
    const QStringList models = liveModels.value(toolKind(persona));
    // An empty list is no evidence that the preferred model is gone, so it reports no fallback, in
    // step with availability letting such a persona through.
    if (!models.isEmpty() && !models.contains(persona.model.prefers)
        && models.contains(persona.model.degradesTo))
        return persona.model.degradesTo;
    return std::nullopt;
}

} // namespace PersonaReadiness

/*
 * Gathers what is known of a persona's chances to run here into one value, then derives from it
 * the row's text, its add control and the order of the compare table. BenchRowFacts::of() does the
 * gathering; the row's line and BenchAddChoice::of() read only the result, so both speak from the
 * same moment. Both look at a single other tool first, then at what blocks the persona, then at a
 * fallback model. The hint under the bench works apart from the rows and asks for the readiness
 * itself.
 */
#include "teams/bench/bench_row_facts.h"

#include "agents/adapters/agent_client_texts.h"
#include "teams/personas/model_ladder.h"

#include <algorithm>

BenchRowFacts::Line BenchRowFacts::readinessLine() const
{
    using Tone = Line::Tone;
    // Comes before the switch because the persona's own tool is blocked in this case too, and the
    // line would otherwise ask for a sign-in or an install that a re-cast makes needless.
    if (portable)
        return {QStringLiteral("Runs on %1 here").arg(clientDisplayName(*portable)),
                Tone::Secondary};
    switch (availability.kase) {
    case PersonaAvailability::Case::NeedsSignIn:
        return {QStringLiteral("Sign in to ") + clientDisplayName(availability.kind),
                Tone::Warning};
    case PersonaAvailability::Case::NeedsInstall:
        return {QStringLiteral("Needs ") + clientDisplayName(availability.kind), Tone::Warning};
    case PersonaAvailability::Case::ModelUnavailable:
        // Both values go into one arg() call, which fills the places in a single pass, so a
        // percent sign and digit inside a model's name are not taken for a place.
        return {QStringLiteral("No %1 in %2")
                    .arg(availability.model, clientDisplayName(availability.kind)),
                Tone::Warning};
    // Neither case names an obstacle, so the fallback model decides the line.
    case PersonaAvailability::Case::Ready:
    case PersonaAvailability::Case::Unknown:
        break;
    }
    if (fallback)
        return {QStringLiteral("Runs on %1 here").arg(*fallback), Tone::Warning};
    return {QStringLiteral("Ready on this computer"), Tone::Success};
}

AgentRecipe BenchRowFacts::runsHere() const
{
    // The re-cast is a separate persona; the stored recipe keeps its own tool.
    return portable ? switchedToKind(recipe, *portable) : recipe;
}

BenchRowFacts BenchRowFacts::of(const AgentRecipe &persona, const CLIReadinessMap &readiness,
                                const CLIModelMap &models, const QList<SavedTeam> &teams)
{
    // A copy of the state at this moment: when readiness, models or teams change, the facts have
    // to be built again.
    BenchRowFacts facts;
    facts.recipe = persona;
    facts.availability = PersonaReadiness::availability(persona, readiness, models);
    facts.recasts = PersonaReadiness::recastOptions(persona, readiness, false);
    facts.portable = PersonaReadiness::portableKind(persona, readiness, models);
    facts.fallback = PersonaReadiness::degradedModel(persona, models);
    facts.usedBefore = BenchGrouping::teamUseCount(persona.id, teams);
    return facts;
}

namespace BenchGrouping {

QList<BenchRowFacts> sorted(const QList<BenchRowFacts> &rows, CompareSort sort)
{
    if (sort == CompareSort::None)
        return rows;
    // None has returned above, so the key only has to tell a name from a preferred model.
    const auto key = [sort](const BenchRowFacts &row) {
        return (sort == CompareSort::Name ? row.recipe.name : row.recipe.model.prefers)
            .normalized(QString::NormalizationForm_C);
    };
    QList<BenchRowFacts> result = rows;
    // Stable, so rows with the same name or model stay in the order given.
    std::stable_sort(result.begin(), result.end(),
                     [&key](const BenchRowFacts &a, const BenchRowFacts &b) {
                         return key(a).compare(key(b)) < 0;
                     });
    return result;
}

} // namespace BenchGrouping

BenchAddChoice BenchAddChoice::of(const BenchRowFacts &facts)
{
    const AgentRecipe &persona = facts.recipe;
    BenchAddChoice choice;
    // A set portable kind settles the form before the block is looked at, as that block is what
    // the re-cast gets round.
    if (facts.portable) {
        choice.form = Form::RecastAndAdd;
        choice.recastKind = *facts.portable;
        choice.toolTip = QStringLiteral("Runs on %1 here — re-cast from %2, same tier of model")
                             .arg(clientDisplayName(*facts.portable),
                                  clientDisplayName(persona.effectiveKind()));
        return choice;
    }
    if (!facts.availability.isBlocked()) {
        choice.form = Form::Add;
        // A fallback does not stop the add; the tool tip alone tells that another model will be
        // used.
        choice.toolTip = facts.fallback
            ? QStringLiteral("%1 will run on %2 here").arg(persona.name, *facts.fallback)
            : QStringLiteral("Add %1 to the crew").arg(persona.name);
        return choice;
    }
    // Here the persona is blocked and no single tool takes it over. The menu lists the re-casts
    // first, then the one step that would unblock its own tool, then a divider and the choice to
    // add it regardless.
    choice.form = Form::WarningMenu;
    choice.toolTip = facts.availability.shortReason().value_or(QString());
    for (const QString &kind : facts.recasts) {
        choice.items.append(
            {Item::Action::RecastAndAdd,
             QStringLiteral("Run on %1 instead, and add").arg(clientDisplayName(kind)), kind});
    }
    const QString kind = facts.availability.kind;
    switch (facts.availability.kase) {
    case PersonaAvailability::Case::NeedsSignIn:
        choice.items.append({Item::Action::SetUp,
                             QStringLiteral("Sign in to %1…").arg(clientDisplayName(kind)), kind});
        break;
    case PersonaAvailability::Case::NeedsInstall:
        choice.items.append({Item::Action::SetUp,
                             QStringLiteral("Install %1…").arg(clientDisplayName(kind)), kind});
        break;
    // Reached by a missing model, where neither a sign-in nor an install would help. The item
    // still carries the kind, like the other set-up items.
    default:
        choice.items.append(
            {Item::Action::SetUp, QStringLiteral("Choose another model on the card"), kind});
        break;
    }
    choice.items.append({Item::Action::Divider, {}, {}});
    choice.items.append({Item::Action::AddAnyway, QStringLiteral("Add anyway"), {}});
    return choice;
}

QString benchAddHint(const QList<AgentRecipe> &rankedCandidates, const CLIReadinessMap &readiness,
                     const CLIModelMap &models)
{
    const QString opening
        = QStringLiteral("Click or drag onto the crew to add. Hover a face for the full card.");
    // Personas that cannot join without a decision or some setup, in ranked order, so the hint
    // names the highest ranked of them.
    QList<std::pair<AgentRecipe, PersonaAvailability>> stuck;
    for (const AgentRecipe &persona : rankedCandidates) {
        const PersonaAvailability found
            = PersonaReadiness::availability(persona, readiness, models);
        // Exactly one re-cast counts as no obstacle, by the same test that puts a persona under
        // Ready in the bench's readiness tabs.
        if (found.isBlocked()
            && PersonaReadiness::recastOptions(persona, readiness, false).size() != 1)
            stuck.append({persona, found});
    }
    if (stuck.isEmpty())
        return opening;
    const auto &[first, found] = stuck.first();
    const qsizetype n = stuck.size();
    // The verb has to agree with the count. One stuck persona gives "Scout needs ..."; three give
    // "Scout and 2 more need ...", with n - 1 = 2 and no "s".
    const QString more = n >= 2 ? QStringLiteral(" and %1 more").arg(n - 1) : QString();
    const QString who = first.name + more;
    const QString tool = clientDisplayName(found.kind);
    switch (found.kase) {
    case PersonaAvailability::Case::NeedsSignIn:
    case PersonaAvailability::Case::NeedsInstall:
        return QStringLiteral("%1 %2 need%3 %4, which isn't ready on this computer.")
            .arg(opening, who, n == 1 ? QStringLiteral("s") : QString(), tool);
    case PersonaAvailability::Case::ModelUnavailable:
        return QStringLiteral("%1 %2 want%3 %4, which %5 doesn’t offer on this computer.")
            .arg(opening, who, n == 1 ? QStringLiteral("s") : QString(), found.model, tool);
    default:
        return opening;
    }
}

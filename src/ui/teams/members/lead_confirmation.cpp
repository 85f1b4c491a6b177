/*
 * Gates a lead change on the persona's caution grade: requestLead either runs the change at once
 * or parks the persona, and leadConfirmationDialog turns a parked persona into a question whose
 * primary button runs the change.
 */
#include "ui/teams/members/lead_confirmation.h"

#include "teams/lead_model_caution.h"
#include "teams/persona_readiness.h"

std::optional<TWDialogSpec> leadConfirmationDialog(const AgentRecipe &persona,
                                                   const CLICatalog &catalog,
                                                   std::function<void()> perform)
{
    const QString &name = persona.name;
    const std::optional<QString> caution = LeadModelCaution::text(
        name, modelLabel(persona, catalog), leadCautionGrade(persona, catalog));
    // Without a caution text there is nothing to ask, so the caller gets no dialog and `perform`
    // is dropped unused.
    if (!caution)
        return std::nullopt;
    TWDialogSpec spec;
    spec.kind = TWDialogSpec::Kind::Destructive;
    spec.key = QStringLiteral("leadBelowFrontier");
    spec.symbol = QStringLiteral("megaphone");
    spec.scope = QStringLiteral("Teams");
    spec.title = QStringLiteral("Make ") + name + QStringLiteral(" the lead anyway?");
    spec.body = *caution;
    spec.primary.title = QStringLiteral("Make ") + name + QStringLiteral(" the lead");
    // The button is pressed after this function has returned, so the closure owns `perform`. An
    // empty `perform` makes the button do nothing.
    spec.primary.perform = [perform = std::move(perform)](const QString &) {
        if (perform)
            perform();
    };
    spec.cancelTitle = QStringLiteral("Cancel");
    return spec;
}

void requestLead(const AgentRecipe &persona, const CLICatalog &catalog,
                 std::optional<AgentRecipe> &pending,
                 const std::function<void(const AgentRecipe &)> &makeLead)
{
    if (leadCautionGrade(persona, catalog) != 0) {
        // Overwrites a persona that was already waiting, so only the latest request can be
        // confirmed.
        pending = persona;
        return;
    }
    makeLead(persona);
}

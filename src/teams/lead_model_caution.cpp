/*
 * Grades a persona as lead by resolving its model under its effective kind, then asking the
 * caution object.
 */
#include "lead_model_caution.h"

#include "teams/personas/model_resolution.h"

int leadCautionGrade(const AgentRecipe &persona, const CLICatalog &catalog,
                     const LeadModelCaution &caution)
{
    const QString kind = persona.effectiveKind();
    const QString model = resolvedModel(persona.model, kind, catalog, std::nullopt);
    return caution.grade(kind, model, false);
}

/*
 * Puts a checked suggestion into a persona draft without losing what the person typed, unless
 * replacing was asked for. used() works out the edited fields, lets applied() fill the others, and
 * makes the result the new baseline for the next round. The functions change no input; they return
 * new values.
 */
#include "teams/suggest/suggestion_use.h"

#include "teams/personas/add_agent.h"
#include "teams/personas/model_ladder.h"

namespace PersonaSuggest {

// The diff alone would miss edits from before the last suggestion, as used() moves the baseline;
// handEdited carries those.
Fields editedFields(const Fields &handEdited, const AgentRecipe &baseline, const AgentRecipe &draft)
{
    return handEdited | changedFields(baseline, draft);
}

AgentRecipe applied(const AgentRecipe &draft, const Fields &edited, const Suggestion &suggestion,
                    bool replacingEdits, const CLICatalog &catalog)
{
    const auto may = [&](Field field) { return replacingEdits || !edited.contains(field); };
    AgentRecipe out = draft;
    if (suggestion.name && may(Field::Name))
        out.name = *suggestion.name;
    if (suggestion.role && may(Field::Role))
        out.role = *suggestion.role;
    if (suggestion.description && may(Field::Description))
        out.tagline = *suggestion.description;
    if (suggestion.instructions && may(Field::Instructions))
        out.persona = *suggestion.instructions;
    if (suggestion.avatar && may(Field::Avatar)) {
        out.avatar = *suggestion.avatar;
        out.colorHex = AddAgent::paletteColor(*suggestion.avatar);
    }
    // Needs both kind and model, so a kind whose model was refused leaves the draft's tool as it
    // is.
    if (suggestion.kind && suggestion.model && may(Field::Model)) {
        const QString &kind = *suggestion.kind;
        if (out.effectiveKind() != kind) {
            out.kind = kind;
            // Runs before prefers is overwritten, so the old model decides whether the new tool's
            // light or regular fallback is taken.
            if (const std::optional<ModelDefaults> defaults
                = defaultModelSpec(kind, isLightModel(out.model.prefers), out.reasoningEffort))
                out.model.degradesTo = defaults->fallback;
            out.reasoningEffort = effectiveEffort(out.reasoningEffort, kind);
        }
        const QString &model = *suggestion.model;
        // A model with catalog versions is stored as a family that follows "latest"; otherwise the
        // exact id is kept, and old family data is cleared.
        if (!catalog.versions(model, kind).isEmpty()) {
            out.model.prefers = catalog.versions(model, kind).first().id;
            out.model.family = model;
            out.model.version = QStringLiteral("latest");
        } else {
            out.model.prefers = model;
            out.model.family.reset();
            out.model.version.reset();
        }
    }
    // Comes last because a tool change above rewrites the effort. The kind test keeps out a level
    // meant for a tool the draft did not take.
    if (suggestion.reasoning && may(Field::Reasoning) && suggestion.kind
        && *suggestion.kind == out.effectiveKind())
        out.reasoningEffort = *suggestion.reasoning;
    return out;
}

Setup used(const Setup &setup, const Suggestion &suggestion, bool replacingEdits,
           const CLICatalog &catalog)
{
    // Must be computed before the baseline moves. If the person renamed the draft to "Ana", Name
    // enters handEdited here, and a second suggestion still leaves "Ana" alone.
    const Fields edited = editedFields(setup.handEdited, setup.baseline, setup.draft);
    Setup next = setup;
    next.draft = applied(setup.draft, edited, suggestion, replacingEdits, catalog);
    next.handEdited = replacingEdits ? Fields {} : edited;
    next.baseline = next.draft;
    if (suggestion.instructions && (replacingEdits || !edited.contains(Field::Instructions)))
        next.instructionsEdited = true;
    return next;
}

} // namespace PersonaSuggest

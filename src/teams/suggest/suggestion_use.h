#pragma once

#include "teams/catalog/cli_catalog.h"
#include "teams/suggest/persona_suggest.h"

// Taking a suggested setup into a persona being set up, without overwriting what the person
// made their own unless asked to. Pure.
namespace PersonaSuggest {

// The fields that are the person's own: those they marked, and those changed since `baseline`.
Fields editedFields(const Fields &handEdited, const AgentRecipe &baseline,
                    const AgentRecipe &draft);

// `draft` with the suggestion's values in every field it carries that is not in `edited` (every
// field when replacing). A suggested model of another kind re-casts the draft first.
AgentRecipe applied(const AgentRecipe &draft, const Fields &edited, const Suggestion &suggestion,
                    bool replacingEdits, const CLICatalog &catalog);

// The setup state a suggestion is taken into.
struct Setup
{
    AgentRecipe draft;
    AgentRecipe baseline;
    Fields handEdited;
    bool instructionsEdited = false;

    bool operator==(const Setup &) const = default;
};
// The suggestion taken: the draft applied, what was the person's own remembered (nothing when
// replacing), the baseline moved to the new draft.
Setup used(const Setup &setup, const Suggestion &suggestion, bool replacingEdits,
           const CLICatalog &catalog);

} // namespace PersonaSuggest

/*
 * Holds the texts of the built-in Steps lists and hands them out by reference to one
 * function-local static.
 */
#include "teams/steps/builtin_recipes.h"

namespace {

// Makes a phase with a random id, so the ids hold within one process but can't be used to find the
// same phase after a restart. Both texts are read as UTF-8.
WorkflowRecipe::Phase phase(const char *title, const char *detail)
{
    return {QUuid::createUuid(), QString::fromUtf8(title), QString::fromUtf8(detail)};
}

} // namespace

const QList<WorkflowRecipe> &builtInRecipes()
{
    // Initialised on the first call, with concurrent first callers waiting for it. Later calls
    // return the same object, so a kept reference keeps pointing at the same phases and ids.
    static const QList<WorkflowRecipe> lists {
        {QStringLiteral("standard-ticket"),
         QStringLiteral("Standard ticket"),
         QStringLiteral(
             "Requirements \u2192 plan \u2192 implement \u2192 review. The default for a "
             "normal piece of work."),
         {phase("Gather requirements",
                "Read the ticket, list open questions, confirm the scope with the human before "
                "building."),
          phase("Plan",
                "Break the work into cards, name the files to touch, and get sign-off on the "
                "approach."),
          phase("Implement", "Work the cards; keep the board current as each one moves."),
          phase("Review and wrap", "Self-review, run the checks, then summarize what shipped.")}},
        {QStringLiteral("bugfix-fast"),
         QStringLiteral("Fast bugfix"),
         QStringLiteral(
             "Reproduce \u2192 fix the root cause \u2192 verify. For a well-understood defect."),
         {phase("Reproduce", "Confirm the bug and capture the exact steps that trigger it."),
          phase("Fix the root cause", "Diagnose why it happens and fix that, not the symptom."),
          phase("Verify",
                "Prove the fix with the repro from step one, then check nothing nearby broke.")}},
    };
    return lists;
}

/*
 * Folds each fresh outcome of DiscussionWakeNotes::resolve into what the scope already holds and
 * signals once if anything differs. The three collections follow different rules: retired ids
 * accumulate until clear, withheld ids are replaced, and resolutions are added but not
 * overwritten.
 */
#include "ui/discussion/models/scope_wake_notes.h"

#include "ui/discussion/models/discussion_screen_scope.h"

#include "discussion/discussion_view_model.h"

ScopeWakeNotes::ScopeWakeNotes(const DiscussionScreenScope &scope)
    : m_scope(scope)
{ }

void ScopeWakeNotes::resolve()
{
    const DiscussionScreenInputs &inputs = m_scope.inputs();
    const DiscussionWakeNotes::Outcome outcome = DiscussionWakeNotes::resolve(
        m_scope.model().events(), [this](const QString &id) { return m_scope.isAgentOnline(id); },
        inputs.unstartedCardIDs, inputs.awaitsBoard);
    bool changed = false;
    // Leaves just the ids not yet retired, so a note retired earlier does not count as a change.
    const QSet<QString> retire = outcome.retire - m_retired;
    if (!retire.isEmpty()) {
        m_retired += retire;
        changed = true;
    }
    if (outcome.withheld != m_withheld) {
        m_withheld = outcome.withheld;
        changed = true;
    }
    for (auto it = outcome.resolved.cbegin(); it != outcome.resolved.cend(); ++it) {
        // Keeps a caption already on show from changing on a later pass.
        if (m_resolved.contains(it.key()))
            continue;
        m_resolved.insert(it.key(), it.value());
        changed = true;
    }
    // The explicit this is needed because the local flag hides the signal's name.
    if (changed)
        Q_EMIT this->changed();
}

void ScopeWakeNotes::clear()
{
    m_retired.clear();
    m_withheld.clear();
    m_resolved.clear();
}

std::optional<QString> ScopeWakeNotes::resolutionCaption(const QString &eventId) const
{
    const auto found = m_resolved.constFind(eventId);
    if (found == m_resolved.cend())
        return std::nullopt;
    return DiscussionWakeNotes::resolvedText(*found);
}

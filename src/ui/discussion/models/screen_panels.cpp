/*
 * Holds which thread, inspector and sheet are open, the setters sharing one signal that is sent
 * when a value really differs. Applying a template is a coroutine that awaits the screen's
 * reaction, then the roster refresh, and then updates the conversation model if it still exists.
 */
#include "ui/discussion/models/screen_panels.h"

#include "ui/discussion/models/discussion_screen_scope.h"

#include "discussion/discussion_view_model.h"

#include <QPointer>

using TallowinKit::CoordinationEvent;

std::optional<ScreenPanels::OrchestrationSheet> ScreenPanels::orchestrationSheet(int raw)
{
    // Casting an int to the enum checks nothing, so 0 and 1 pass here and other numbers, such as 2
    // or -1, give none.
    if (raw == int(OrchestrationSheet::Templates) || raw == int(OrchestrationSheet::Decisions))
        return OrchestrationSheet(raw);
    return std::nullopt;
}

ScreenPanels::ScreenPanels(Reactions reactions, const DiscussionScreenScope &scope)
    : m_reactions(std::move(reactions))
    , m_scope(scope)
{ }

void ScreenPanels::setThreadRoot(const std::optional<DiscussionMessage> &root)
{
    if (root == m_threadRoot)
        return;
    m_threadRoot = root;
    Q_EMIT changed();
}

void ScreenPanels::setInspectMessage(const std::optional<DiscussionMessage> &message)
{
    if (message == m_inspectMessage)
        return;
    m_inspectMessage = message;
    Q_EMIT changed();
}

ScreenPanels::ScopeInspection ScreenPanels::scopeInspection(const DiscussionMessage &message) const
{
    ScopeInspection inspection;
    if (message.parentEventId) {
        // The lookup takes an event, so a blank one carrying just the parent id stands in for the
        // reply.
        CoordinationEvent reply;
        reply.parent_id = message.parentEventId;
        const std::optional<CoordinationEvent> parent = m_scope.parentEvent(reply);
        inspection.parentFound = parent.has_value();
        if (parent)
            inspection.parentScopeId = parent->subject_object_id;
    }
    inspection.currentScopeId = m_scope.inputs().mode.scopeId();
    inspection.currentScopeName = m_scope.name();
    return inspection;
}

void ScreenPanels::setOpenSheet(std::optional<OrchestrationSheet> sheet)
{
    if (sheet == m_sheet)
        return;
    m_sheet = sheet;
    Q_EMIT changed();
}

QCoro::Task<> ScreenPanels::templateApplied()
{
    // Runs to its end even when the sheet or the screen goes meanwhile.
    const auto configChanged = m_reactions.onDiscussionConfigChanged;
    // Copied into the coroutine's own frame, like the hook above, so the code after a suspension
    // does not read members of a panel that may be gone.
    const auto refreshRoster = m_reactions.refreshRoster;
    QPointer<DiscussionViewModel> model(&m_scope.model());
    co_await configChanged();
    co_await refreshRoster();
    // The model may have been destroyed during either wait; the pointer is null then.
    if (!model)
        co_return;
    model->syncAgentsFromRoster();
    model->syncRosterCoordinator();
}

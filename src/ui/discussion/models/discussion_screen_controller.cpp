/*
 * Wires one conversation screen together: it builds the parts around a shared scope, connects
 * their signals and passes input changes on to them. Changes in the notes, filters, decisions,
 * followed steps and panels all end in stateChanged(). A load runs beginScope() first to reset the
 * parts, then reports scopeChanged(), and when the feed is in it resolves the notes again.
 * setInputs() starts a new load only for a changed mode and handles other changes in place.
 */
#include "ui/discussion/models/discussion_screen_controller.h"

#include "discussion/discussion_view_model.h"
#include "foundation/agent_id.h"
#include "rooms/setup/remote_agent_roster.h"
#include "rooms/supervision/room_pulse.h"
#include "tallowin_kit/clock.h"
#include "teams/persona_reading.h"

// The parts take references into m_services, m_scope and each other, and members are initialised
// in declaration order, so what a part refers to has to be declared before it. They read
// m_services because the services parameter has already been moved from.
DiscussionScreenController::DiscussionScreenController(DiscussionScreenServices services,
                                                       std::unique_ptr<DiscussionViewModel> model,
                                                       DiscussionScreenInputs inputs,
                                                       QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_model(std::move(model))
    , m_scope(*m_model, std::move(inputs))
    , m_drafts(m_services.drafts, m_services.prefill, m_scope)
    , m_notes(m_scope)
    , m_timeline(*m_model, m_notes, m_services.clock)
    , m_readings(m_services.probe, m_services.replyArcs, m_services.clock, m_scope,
                 m_services.stall)
    , m_decisions({m_services.approvals, m_services.openQuestions, m_services.boardHolds,
                   m_services.recipes, m_services.boards, m_services.onBlockedCardAction},
                  m_scope, m_timeline, m_drafts)
    , m_steps(m_services.steps, m_services.clock, m_scope)
    , m_sender({m_services.drafts, m_services.prefill, m_services.steps, m_services.recipes,
                m_services.boards},
               m_scope, m_drafts, m_decisions)
    , m_work({m_services.clock, m_services.boardHolds, m_services.pauses, m_services.working,
              m_services.thinking, m_services.attention, m_services.activity,
              m_services.hasTerminal, m_services.interruptTerminal, m_services.cancelHostedReplies,
              m_services.workStopped},
             m_scope)
    , m_panels({m_services.onDiscussionConfigChanged, m_services.refreshRoster}, m_scope)
    , m_loader(m_scope)
{
    DiscussionViewModel *conversation = m_model.get();
    // Connected ahead of the activity handler below. Qt calls direct connections in the order they
    // were made, so on new events the notes are resolved before the pulse is stamped and the steps
    // are scanned.
    connect(conversation, &DiscussionViewModel::eventsChanged, &m_notes, &ScopeWakeNotes::resolve);
    connect(conversation, &DiscussionViewModel::agentsChanged, &m_notes, &ScopeWakeNotes::resolve);
    // New conversation: the room's pulse notes the activity and hides, then step reports are
    // read.
    connect(conversation, &DiscussionViewModel::eventsChanged, this, [this] {
        noteActivity();
        m_steps.scan();
    });

    connect(&m_notes, &ScopeWakeNotes::changed, this, [this] {
        Q_EMIT wakeNotesChanged();
        Q_EMIT stateChanged();
    });
    connect(&m_timeline, &ScreenTimeline::filtersChanged, this,
            &DiscussionScreenController::stateChanged);
    connect(&m_decisions, &DecisionsAndStaffingQueue::changed, this,
            &DiscussionScreenController::stateChanged);
    connect(&m_steps, &FollowedStepsReader::followingChanged, this,
            &DiscussionScreenController::stateChanged);
    connect(&m_panels, &ScreenPanels::changed, this, &DiscussionScreenController::stateChanged);

    // The loader emits this synchronously at the start of a load, so the old scope's state is gone
    // before scopeChanged() goes out.
    connect(&m_loader, &DiscussionScopeLoader::beginning, this,
            &DiscussionScreenController::beginScope);
    connect(&m_loader, &DiscussionScopeLoader::scopeChanged, this, [this] {
        Q_EMIT scopeChanged();
        Q_EMIT stateChanged();
    });
    connect(&m_loader, &DiscussionScopeLoader::loaded, this, [this] {
        // Resolved again once the load ends, since beginScope() cleared the notes when it began.
        m_notes.resolve();
        Q_EMIT stateChanged();
    });
}

// Defaulted here, where DiscussionViewModel is a complete type, as unique_ptr needs for deleting
// it.
DiscussionScreenController::~DiscussionScreenController() = default;

void DiscussionScreenController::start()
{
    m_loader.start();
}

// A load begins: the new scope shows its own draft and nothing of the last one's panels,
// answers, filters, notes or readings.
void DiscussionScreenController::beginScope()
{
    m_panels.closeThread();
    m_drafts.beginScope();
    // Clears without a signal; the loader's scopeChanged(), later in the same load, brings the
    // stateChanged() that shows the reset.
    m_decisions.clear();
    m_timeline.clearFilters();
    m_notes.clear();
    m_readings.beginScope();
}

QList<DiscussionAgent> DiscussionScreenController::roster() const
{
    const DiscussionScreenInputs &in = m_scope.inputs();
    std::optional<QSet<QString>> team
        = m_services.recipes.teamAgentIds(in.roomID, std::nullopt, {});
    // Whoever coordinates the scope answers here, on the team or not.
    if (team) {
        // The coordinator can come from the model, the room or the inputs. Each is added in
        // canonical form, and a set ignores repeats, so one agent named by all three is added
        // once. Without a team there is no set to extend.
        for (const std::optional<QString> &coordinator :
             {m_model->rosterCoordinatorId(), in.roomCoordinatorAgentId, in.coordinatorAgentId}) {
            if (coordinator && !coordinator->isEmpty())
                team->insert(canonicalAgentID(*coordinator));
        }
    }
    return scopedRoster(m_model->agents(), team, in.roomID);
}

void DiscussionScreenController::setInputs(const DiscussionScreenInputs &inputs)
{
    if (inputs == m_scope.inputs())
        return;
    // Replaced before anything reacts, because the loader, the hand-over and the notes read the
    // scope's current inputs. The old inputs are kept for the comparisons below.
    const DiscussionScreenInputs before = m_scope.replaceInputs(inputs);
    // A started loader reloads and reports the change itself. Before start() nothing is loaded;
    // the first load will read these inputs.
    if (!(before.mode == inputs.mode)) {
        m_loader.scopeReplaced();
        return;
    }
    // These values change within the same scope, so they are handed over without a reload that
    // would drop the filters and local answers.
    if (before.discussionName != inputs.discussionName
        || before.coordinatorAgentId != inputs.coordinatorAgentId
        || before.coordinatorResolved != inputs.coordinatorResolved)
        m_scope.handOver(false);
    // The notes are resolved again when the unstarted cards or the wait for a board change,
    // without waiting for new events.
    if (before.unstartedCardIDs != inputs.unstartedCardIDs
        || before.awaitsBoard != inputs.awaitsBoard)
        m_notes.resolve();
    Q_EMIT stateChanged();
}

void DiscussionScreenController::leave()
{
    // Affects only the model's polling and window; drafts, answers and filters stay until the next
    // load begins.
    m_loader.leave();
}

void DiscussionScreenController::noteActivity()
{
    // Without a pulse scope there is no pulse to stamp or hide.
    const std::optional<QString> &pulse = m_scope.inputs().pulseScope;
    if (!pulse)
        return;
    m_services.pulses.stampActivity(*pulse, m_services.clock.now());
    m_services.pulses.setState({}, *pulse);
}

/*
 * Keeps the state behind two window dialogs and runs group wakes. A method stores or clears a
 * prompt and signals the change; resumeDialog and bulkWakeNotice turn that state into a dialog
 * spec, or into nothing once the state is gone, and the matching closed method takes the dialog's
 * end. Bulk starts, team starts and session restores meet in wakeAll, whose runWake coroutine
 * launches the agents in turn and ends in either the notice state or a posted note. Outside
 * effects go through the services in m_s.
 */
#include "window_prompts.h"

#include "coordination/delivery/host_note_publisher.h"

#include <QTimer>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

WindowPrompts::WindowPrompts(Services services, QObject *parent)
    : QObject(parent)
    , m_s(std::move(services))
{ }

void WindowPrompts::presentResumePrompt(const InterruptedWorkPolicy::Summary &summary)
{
    // Cleared for each prompt, or a "Resume" given to an earlier one would keep this one from
    // being declined.
    m_resumeAnswered = false;
    ++m_resumeAsked;
    m_resumePrompt = summary;
    Q_EMIT resumePromptChanged();
}

void WindowPrompts::withdrawResumePrompt()
{
    if (!m_resumePrompt)
        return;
    m_resumeAnswered = true;
    // The prompt is gone before the signal goes out: when the dialog closes in response,
    // resumePromptClosed finds nothing and declines nothing.
    m_resumePrompt.reset();
    Q_EMIT resumePromptChanged();
}

std::optional<TWDialogSpec> WindowPrompts::resumeDialog()
{
    if (!m_resumePrompt)
        return std::nullopt;
    // The rooms of the held cards, each once in first-seen order, by the titles the board knows.
    QStringList roomNames;
    // A room without a known title is left out of the text; its cards still count.
    for (const QString &roomId : InterruptedWorkPolicy::rooms(m_resumePrompt->cards)) {
        if (const std::optional<QString> title = m_s.roomTitle(roomId))
            roomNames << *title;
    }
    TWDialogSpec spec;
    spec.kind = TWDialogSpec::Kind::Confirm;
    spec.key = QStringLiteral("resumeInterrupted");
    spec.symbol = QStringLiteral("play.circle");
    spec.title = QStringLiteral("Resume interrupted work?");
    spec.body = InterruptedWorkPolicy::promptText(int(m_resumePrompt->cards.size()),
                                                  m_resumePrompt->stashedMessages, roomNames,
                                                  m_resumePrompt->lastEnd);
    spec.help = HelpSurface::DialogResumeInterrupted;
    // The dialog spec may outlive this object, so its action holds a weak pointer and does nothing
    // once the object is gone.
    QPointer<WindowPrompts> self = this;
    spec.primary = {QStringLiteral("Resume"), [self](const QString &) {
                        if (!self)
                            return;
                        self->m_resumeAnswered = true;
                        self->m_s.resume();
                    }};
    spec.cancelTitle = QStringLiteral("Don't resume");
    return spec;
}

void WindowPrompts::resumePromptClosed()
{
    if (!m_resumePrompt)
        return;
    m_resumePrompt.reset();
    Q_EMIT resumePromptChanged();
    // A dialog ends before the action of the button that ended it runs: whether "Resume" was
    // chosen is known a moment later, and only a prompt closed without it declines.
    const quint64 asked = m_resumeAsked;
    // If prompt 1 closes and prompt 2 is presented before this fires, asked is 1 and m_resumeAsked
    // is 2, so nothing is declined.
    QTimer::singleShot(0, this, [this, asked] {
        if (asked == m_resumeAsked && !m_resumeAnswered)
            m_s.decline(InterruptedWorkPolicy::DeclineReason::Chose);
    });
}

std::optional<TWDialogSpec> WindowPrompts::bulkWakeNotice()
{
    if (!m_bulkWakeError)
        return std::nullopt;
    TWDialogSpec spec;
    spec.kind = TWDialogSpec::Kind::Notice;
    spec.key = QStringLiteral("bulkWakeFailed");
    spec.symbol = QStringLiteral("exclamationmark.triangle");
    spec.scope = QStringLiteral("Participants");
    spec.title = QStringLiteral("Some agents didn't start");
    spec.body = *m_bulkWakeError;
    // The button does nothing of its own: clearing the error is left to bulkWakeNoticeClosed.
    spec.primary = {QStringLiteral("Done"), [](const QString &) {}};
    return spec;
}

void WindowPrompts::bulkWakeNoticeClosed()
{
    if (!m_bulkWakeError)
        return;
    m_bulkWakeError.reset();
    Q_EMIT bulkWakeErrorChanged();
}

void WindowPrompts::bulkPower(const QList<DiscussionAgent> &agents, ParticipantBulkKind kind)
{
    if (kind == ParticipantBulkKind::Shutdown) {
        for (const DiscussionAgent &agent : agents) {
            m_s.shutdown(agent);
        }
        return;
    }
    wakeAll(agents, WakeEnd::Notice);
}

void WindowPrompts::startActiveTeam()
{
    const QList<DiscussionAgent> agents = m_s.teamAgents(openRoom());
    if (!agents.isEmpty())
        wakeAll(agents, WakeEnd::Notice);
}

void WindowPrompts::workStopped(const WorkStopped &stopped)
{
    postNote(stopped.text, stopped.scope, QStringLiteral("work_stopped"));
}

void WindowPrompts::restoreSession(const QList<DiscussionAgent> &agents)
{
    if (agents.isEmpty())
        return;
    m_s.toast(interruptedToast);
    wakeAll(agents, WakeEnd::RestoreNote);
}

void WindowPrompts::wakeAll(const QList<DiscussionAgent> &agents, WakeEnd end)
{
    QStringList names;
    for (const DiscussionAgent &agent : agents)
        names << agent.displayName;
    if (!names.isEmpty())
        m_s.toast(ShellNotification::turningOnText(names));
    // The room is read once here, so opening another room during the run does not change where the
    // remaining agents start.
    runWake(this, agents, openRoom(), end);
}

// Static with a weak self, as the object may be destroyed during a wait; self is checked again
// before it is used after one. The sleeper and the token are taken out first, so a pause does not
// reach through the object.
QCoro::Task<> WindowPrompts::runWake(QPointer<WindowPrompts> self, QList<DiscussionAgent> agents,
                                     std::optional<QString> room, WakeEnd end)
{
    TallowinKit::Sleeper &sleeper = self->m_s.sleeper;
    const TallowinKit::CancellationToken going = self->m_lifetime.token();
    QStringList failures;
    if (agents.isEmpty())
        co_await sleeper.sleep(wakePause, going);
    // Strictly one after another: each launch is awaited before the next starts.
    for (const DiscussionAgent &agent : std::as_const(agents)) {
        if (!self)
            co_return;
        const bool started = co_await self->m_s.launch(agent, room);
        if (!self)
            co_return;
        // A failed launch is noted and the run goes on with the next agent.
        if (!started)
            failures << agent.displayName;
        self->m_s.hideUnrevealed();
        co_await sleeper.sleep(wakePause, going);
    }
    if (!self)
        co_return;
    // Once more after the last pause, for a console that turned up during it.
    self->m_s.hideUnrevealed();
    if (end == WakeEnd::RestoreNote) {
        if (const std::optional<QString> warning = ShellNotification::didntRestartText(failures))
            self->postNote(*warning, std::nullopt, QStringLiteral("session_restore"));
        co_return;
    }
    // The last wake to finish says how it went, also when every agent started.
    const std::optional<QString> outcome
        = ParticipantBulkAction::resultText(int(agents.size()), failures);
    // Signals only a real change; an outcome without a value clears the notice of an earlier run.
    if (outcome != self->m_bulkWakeError) {
        self->m_bulkWakeError = outcome;
        Q_EMIT self->bulkWakeErrorChanged();
    }
}

std::optional<QString> WindowPrompts::openRoom() const
{
    return m_s.openRoomID();
}

void WindowPrompts::postNote(const QString &text, const std::optional<QString> &scope,
                             const QString &kind)
{
    // Without a publisher the note is dropped, not kept for later.
    HostNotePublisher *notes = m_s.notes();
    if (!notes)
        return;
    notes->post(text, scope, HostNotePublisher::makePayload(kind, QString(), QString(), false));
}

#pragma once

#include "app/shell_notifications.h"
#include "coordination/delivery/interrupted_work.h"
#include "coordination/participants/participant_bulk_action.h"
#include "discussion/discussion_agent.h"
#include "foundation/hook.h"
#include "tallowin_kit/clock.h"
#include "ui/kit/dialog_spec.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class HostNotePublisher;

// What the main window asks and tells about agent work coming from outside it: the resume
// prompt for work the last quit interrupted, a stop of work told to the workspace, and waking a
// group of agents one after another (a bulk action, the active team, a restored session) with a
// notice naming those that did not start. Holds the two prompts' state; the window shows them.
// Main thread.
class WindowPrompts final : public QObject
{
    Q_OBJECT
public:
    // Between one launch and the next, and after the last.
    static constexpr TallowinKit::Milliseconds wakePause {400};
    static inline const QString interruptedToast
        = QStringLiteral("Tallowin was interrupted. Continuing from previous session.");

    // Until the window installs them: no toast, nothing starts or stops, no room is open, no
    // team is known, no room has a title, no notes go out.
    struct Services
    {
        TallowinKit::Sleeper &sleeper;
        Required<void(const QString &text)> toast;
        // Starts one agent with the room as its scope and its own notices off; true when started.
        Required<QCoro::Task<bool>(DiscussionAgent agent, std::optional<QString> room)> launch;
        Required<void(const DiscussionAgent &agent)> shutdown;
        // Hides the consoles the person did not reveal.
        Required<void()> hideUnrevealed;
        // The room open in the window, none when none is.
        Required<std::optional<QString>()> openRoomID;
        // The current team's agents among the roster's, in participant order, that are not online.
        Required<QList<DiscussionAgent>(const std::optional<QString> &room)> teamAgents;
        Required<std::optional<QString>(const QString &roomId)> roomTitle;
        Required<void()> resume;
        Required<QCoro::Task<>(InterruptedWorkPolicy::DeclineReason reason)> decline;
        // The selected workspace's note publisher; none while no delivery service exists.
        Required<HostNotePublisher *()> notes;
    };

    explicit WindowPrompts(Services services, QObject *parent = nullptr);

    const std::optional<QString> &bulkWakeError() const { return m_bulkWakeError; }
    const std::optional<InterruptedWorkPolicy::Summary> &resumePrompt() const
    {
        return m_resumePrompt;
    }

    // The hook the lifecycle raises: a new summary replaces an open one.
    void presentResumePrompt(const InterruptedWorkPolicy::Summary &summary);
    // The question settled elsewhere (answered, or its timeout): it leaves the screen without
    // an answer of its own.
    void withdrawResumePrompt();
    // The dialogs to request while their state holds: the resume prompt, the bulk-wake notice.
    std::optional<TWDialogSpec> resumeDialog();
    std::optional<TWDialogSpec> bulkWakeNotice();
    // The resume prompt ended: declined as chosen unless "Resume" was its answer.
    void resumePromptClosed();
    void bulkWakeNoticeClosed();

    void bulkPower(const QList<DiscussionAgent> &agents, ParticipantBulkKind kind);
    void startActiveTeam();
    void workStopped(const WorkStopped &stopped);
    void restoreSession(const QList<DiscussionAgent> &agents);

Q_SIGNALS:
    void bulkWakeErrorChanged();
    void resumePromptChanged();

private:
    enum class WakeEnd { Notice, RestoreNote };
    void wakeAll(const QList<DiscussionAgent> &agents, WakeEnd end);
    // Starts the agents one after another; the display names of those that did not start.
    static QCoro::Task<> runWake(QPointer<WindowPrompts> self, QList<DiscussionAgent> agents,
                                 std::optional<QString> room, WakeEnd end);
    std::optional<QString> openRoom() const;
    void postNote(const QString &text, const std::optional<QString> &scope, const QString &kind);

    Services m_s;
    std::optional<QString> m_bulkWakeError;
    std::optional<InterruptedWorkPolicy::Summary> m_resumePrompt;
    bool m_resumeAnswered = false;
    // Counts the prompts presented: a decline due for an earlier one is dropped.
    quint64 m_resumeAsked = 0;
    // Last: its waits are cut short first as it goes.
    TallowinKit::OwnerLifetime m_lifetime;
};

/*
 * Takes the composer's draft through one post. It first gathers what goes with the text (an answer
 * to the armed question, the mentions, a Steps list), then hands everything to a coroutine that
 * outlives the call and either empties the draft or records the failure. Workspace and key are
 * copied before the wait, because the screen may show another scope, or be gone, when the post
 * ends. A failure is kept as a pair of key and text, which `failure` compares with the current
 * scope and draft, and which `takenAfterAll` withdraws once the model reports that text as taken.
 */
#include "ui/discussion/models/draft_sender.h"

#include "ui/discussion/models/decisions_and_staffing_queue.h"
#include "ui/discussion/models/discussion_screen_scope.h"
#include "ui/discussion/models/scope_draft_cache.h"

#include "coordination/ports/room_board_index.h"
#include "discussion/composer/composer_drafts.h"
#include "discussion/discussion_view_model.h"
#include "discussion/feed_mentions.h"
#include "tallowin_kit/coordination_contract.h"
#include "teams/recipe_store.h"
#include "teams/steps/recipe_slash_command.h"
#include "teams/steps/workflow_recipe.h"

#include <QPointer>

namespace {

// A blank id counts as no id, so callers need to test only for nullopt.
std::optional<QString> senderTrimmedId(const std::optional<QString> &id)
{
    if (!id)
        return std::nullopt;
    const QString trimmed = id->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

DecisionAnswer senderFreeformAnswer(const QString &requestId, const QString &label)
{
    DecisionAnswer answer;
    answer.requestId = requestId;
    answer.optionId = TallowinKit::CoordinationContract::freeformOptionId;
    answer.label = label;
    return answer;
}

} // namespace

DraftSender::DraftSender(Services services, const DiscussionScreenScope &scope,
                         ScopeDraftCache &drafts, DecisionsAndStaffingQueue &decisions)
    : m_services(std::move(services))
    , m_scope(scope)
    , m_drafts(drafts)
    , m_decisions(decisions)
{ }

// Whom mentions of names alike prefer: the team seated for the room (its parent's, for a
// board), else the room's team.
QSet<QString> DraftSender::roomTeamIds() const
{
    const std::optional<QString> &roomID = m_scope.inputs().roomID;
    const std::optional<QString> room = senderTrimmedId(roomID);
    std::optional<QString> parent;
    if (room)
        parent = m_services.boards.parentBoard(*room);
    // A board with a parent is looked up under the parent's id and a room without one under its
    // own; with no room the lookup is made with nullopt.
    const std::optional<QString> seatRoom
        = room ? std::optional<QString>(parent.value_or(*room)) : std::nullopt;
    const std::optional<QSet<QString>> current = m_services.recipes.currentTeamAgentIds(seatRoom);
    // An empty team falls through to the room's team just as a missing one does.
    if (current && !current->isEmpty())
        return *current;
    return m_services.recipes.roomTeamAgentIds(roomID);
}

std::optional<QString> DraftSender::failure() const
{
    // Compared at each call and not cleared on edits: typing or switching scope hides the notice,
    // and returning to the same scope with the same text shows it again.
    if (!m_failed || m_failed->first != m_scope.key() || m_failed->second != m_drafts.draft())
        return std::nullopt;
    return notSentText;
}

void DraftSender::sendDraft(const QList<ArtifactRef> &attachments)
{
    m_scope.handOver(true);
    const QString text = m_drafts.draft();
    // The watch belongs to the previous failed post. It goes before the failure is cleared, so an
    // old post can no longer empty the draft being sent now.
    QObject::disconnect(m_failedWatch);
    if (std::exchange(m_failed, std::nullopt))
        Q_EMIT failureChanged();

    std::optional<DecisionAnswer> answer;
    const std::optional<QString> armed = m_drafts.armedAnswer();
    const QString label = freeformAnswerLabel(text);
    // The text becomes an answer only while the armed request is still among the pending ones and
    // the label is not empty; otherwise it goes out as a plain message.
    if (armed && !armed->isEmpty() && !label.isEmpty()) {
        for (const ParsedDecisionRequest &request : m_decisions.pendingDecisionRequests()) {
            if (request.requestId == *armed) {
                answer = senderFreeformAnswer(*armed, label);
                break;
            }
        }
    }

    DiscussionViewModel *model = &m_scope.model();
    QStringList mentions;
    // A direct message goes to its coordinator whatever names the text holds; without a
    // coordinator the mention list stays empty.
    if (m_scope.isDirectMessage()) {
        if (const std::optional<QString> &agent = m_scope.inputs().coordinatorAgentId)
            mentions = {*agent};
    } else {
        mentions = resolveMentionsWithAll(text, model->mentionableAgents(), roomTeamIds());
    }

    const QString stepsScope = m_scope.stepsKey();
    std::optional<QString> previousSteps;
    std::optional<WorkflowRecipe> armedSteps;
    WorkflowRecipeStore *steps = &m_services.steps;
    // Read before `arm` replaces it, so a failed post can put it back. An empty entry is treated
    // as nothing armed.
    previousSteps = steps->activeByScope().value(stepsScope);
    if (previousSteps && previousSteps->isEmpty())
        previousSteps.reset();
    armedSteps = parseRecipeSlashCommand(text, steps->recipes());
    if (armedSteps)
        steps->arm(*armedSteps, stepsScope);

    // The post ends even when the screen goes meanwhile.
    QPointer<DraftSender> self(this);
    ComposerPrefill *prefill = &m_services.prefill;
    ComposerDraftStore *store = &m_services.drafts;
    const QString workspace = m_scope.workspaceId();
    const QString key = m_scope.key();
    // The lambda captures nothing and takes all it needs as parameters: those are copied into the
    // coroutine's frame, while captures would die with the temporary lambda at the end of this
    // statement, before the post returns.
    [](QPointer<DraftSender> self, DiscussionViewModel *model, ComposerPrefill *prefill,
       ComposerDraftStore *store, WorkflowRecipeStore *steps, QString workspace, QString key,
       QString text, QStringList mentions, QList<ArtifactRef> attachments,
       std::optional<DecisionAnswer> answer, bool armedSteps, QString stepsScope,
       std::optional<QString> previousSteps) -> QCoro::Task<> {
        QPointer<DiscussionViewModel> alive(model);
        const bool ok = co_await model->send(text, mentions, attachments, answer);
        if (ok) {
            // Taken: the draft empties, unless the person has written something else since.
            if (self && self->m_scope.workspaceId() == workspace && self->m_scope.key() == key) {
                if (self->m_drafts.draft() == text)
                    self->m_drafts.setDraft(QString());
            } else if (store->draft(workspace, key) == text) {
                store->write(workspace, key, QString());
            }
        }
        // The prefill is disarmed even without the screen; the queue is told only while this
        // sender lives, since it is reached through it.
        if (ok && answer) {
            prefill->disarm(workspace, key);
            if (self)
                self->m_decisions.noteAnswered(answer->requestId);
        }
        if (!ok) {
            // Undone only if this text armed a list; otherwise the scope's Steps were not touched
            // and must stay as they are.
            if (armedSteps)
                steps->restoreArm(stepsScope, previousSteps);
            // Refused while another was on its way, the draft was not posted: nothing failed.
            if (self && alive && !alive->sending()) {
                self->m_failed = std::pair(key, text);
                QObject::disconnect(self->m_failedWatch);
                // With the sender as the connection's context, the connection ends with it, so the
                // raw pointer is not used after its destruction.
                self->m_failedWatch = QObject::connect(
                    alive, &DiscussionViewModel::unsentPostTaken, self,
                    [self = self.data(), workspace, key, text](const QString &taken) {
                        // The signal's text is matched against the trimmed draft: a post of "hello
                        // " is recognised by "hello", while the untrimmed text is passed on
                        // because the draft is compared with it.
                        if (taken == text.trimmed())
                            self->takenAfterAll(workspace, key, text);
                    });
                Q_EMIT self->failureChanged();
            }
            if (self && !attachments.isEmpty())
                Q_EMIT self->attachmentsReturned(attachments);
        }
    }(self, model, prefill, store, steps, workspace, key, text, mentions, attachments, answer,
                                             armedSteps.has_value(), stepsScope, previousSteps);
}

void DraftSender::takenAfterAll(const QString &workspace, const QString &key, const QString &text)
{
    // One report is enough, so the watch ends before the draft is touched.
    QObject::disconnect(m_failedWatch);
    if (m_scope.workspaceId() == workspace && m_scope.key() == key) {
        if (m_drafts.draft() == text)
            m_drafts.setDraft(QString());
    } else if (m_services.drafts.draft(workspace, key) == text) {
        m_services.drafts.write(workspace, key, QString());
    }
    // Only the failure of this very post is withdrawn; one recorded for another scope or text
    // stays.
    if (m_failed && *m_failed == std::pair(key, text)) {
        m_failed.reset();
        Q_EMIT failureChanged();
    }
}

void DraftSender::resendMessage(const DiscussionMessage &message)
{
    // The outcome is not awaited: a failed resend sets no failure here, and the composer's draft
    // and armed answer play no part.
    m_scope.model().send(message.body.value_or(QString()), message.mentions, message.attachments,
                         std::nullopt, std::nullopt);
}

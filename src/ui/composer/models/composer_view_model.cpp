/*
 * Derives what the composer offers from its text, its agents and the shared stores. Little is
 * cached: the card, its rows, the mentions and the working agents are worked out again on each
 * call, and `changed` tells listeners to ask again. Picks and mention removals go through setText,
 * so they reach the owner just as typing does. Sending hands over finished attachments only, and
 * the owner reads and clears the text itself.
 */
#include "composer_view_model.h"

#include "agents/live_state/agent_working_registry.h"
#include "app/status/agent_reply_milestone.h"
#include "discussion/feed_mentions.h"
#include "discussion/first_message_milestone.h"
#include "foundation/agent_id.h"
#include "teams/recipe_store.h"
#include "teams/steps/recipe_slash_command.h"
#include "ui/kit/first_run_overlay_state.h"

#include <QSet>
#include <algorithm>

ComposerViewModel::ComposerViewModel(Shared shared, SendAction onSend,
                                     ComposerAttachmentsModel::Reader read, QObject *parent)
    : QObject(parent)
    , m_shared(std::move(shared))
    , m_attachments(std::move(read))
    , m_onSend(std::move(onSend))
{
    // The shared instances are held by reference, so they must outlive this object; their signals
    // are all folded into `changed`.
    connect(&m_attachments, &ComposerAttachmentsModel::queueChanged, this,
            &ComposerViewModel::changed);
    // The first-run cues follow them.
    connect(&m_shared.replyMilestone, &AgentReplyMilestone::hasOccurredChanged, this,
            &ComposerViewModel::changed);
    connect(&m_shared.overlays, &FirstRunOverlayState::changed, this, &ComposerViewModel::changed);
    // An agent that starts working: the stop button may show.
    connect(&m_shared.working, &AgentWorkingRegistry::changed, this, &ComposerViewModel::changed);
}

// The equality check stops an owner that feeds textChanged back in from looping. The highlight is
// reset before the signals, so listeners already see the first row of the new query.
void ComposerViewModel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_highlight = 0;
    Q_EMIT textChanged(m_text);
    Q_EMIT changed();
}

void ComposerViewModel::setSending(bool sending)
{
    if (sending == m_sending)
        return;
    m_sending = sending;
    Q_EMIT changed();
}

void ComposerViewModel::setOnUpload(std::optional<ComposerAttachmentsModel::Uploader> onUpload)
{
    m_onUpload = std::move(onUpload);
    Q_EMIT changed();
}

void ComposerViewModel::setOnStopWork(std::optional<StopAction> onStopWork)
{
    m_onStopWork = std::move(onStopWork);
    Q_EMIT changed();
}

// The scope is also kept here, because disappeared() resets the attachments and appeared() has to
// hand it over again.
void ComposerViewModel::setAttachmentScope(const std::optional<QString> &scope)
{
    m_scope = scope;
    m_attachments.setScope(scope);
}

void ComposerViewModel::setAgents(const QList<DiscussionAgent> &agents)
{
    m_agents = agents;
    Q_EMIT changed();
}

// With nullopt the "@" card draws on the full agent list; a list that is set but empty does not
// fall back to it. Mentions in the text are still resolved against m_agents.
void ComposerViewModel::setSuggestionAgents(const std::optional<QList<DiscussionAgent>> &agents)
{
    m_suggestionAgents = agents;
    Q_EMIT changed();
}

void ComposerViewModel::appeared()
{
    m_attachments.setScope(m_scope);
}

void ComposerViewModel::disappeared()
{
    m_attachments.reset();
}

// A pending attachment blocks sending even when there is text. Blank text alone cannot be sent,
// but blank text with one finished attachment can.
bool ComposerViewModel::canSend() const
{
    if (m_sending || m_attachments.queue().hasPending())
        return false;
    if (!m_text.trimmed().isEmpty())
        return true;
    return !m_attachments.queue().completedRefs().isEmpty();
}

void ComposerViewModel::send()
{
    if (!canSend())
        return;
    // The references are copied out before the reset empties the queue, and the queue is already
    // empty when the owner's action runs, so an action that restores attachments is not undone
    // here.
    const QList<ArtifactRef> refs = m_attachments.queue().completedRefs();
    m_attachments.reset();
    m_onSend(refs);
}

void ComposerViewModel::restoreAttachments(const QList<ArtifactRef> &refs)
{
    m_attachments.restore(refs);
}

void ComposerViewModel::attach(const QList<QUrl> &files)
{
    if (!m_onUpload || files.isEmpty())
        return;
    m_attachments.add(files, *m_onUpload);
}

// One reading of the clock serves the whole pass, so all agents are judged at the same moment.
// Entries without an id are skipped, and when several share a canonical id the first in list order
// stands for them.
QList<DiscussionAgent> ComposerViewModel::workingAgents() const
{
    QList<DiscussionAgent> working;
    const QDateTime now = m_shared.clock.now();
    QSet<QString> taken;
    for (const DiscussionAgent &agent : m_agents) {
        if (agent.agentId.isEmpty())
            continue;
        const QString id = canonicalAgentID(agent.agentId);
        if (taken.contains(id) || !m_shared.working.isWorking(id, now))
            continue;
        taken.insert(id);
        working.append(agent);
    }
    return working;
}

// The list is worked out anew at the call, so an agent that finished since the button was drawn is
// not passed on; with nobody working the action is not called.
void ComposerViewModel::stopWork()
{
    const QList<DiscussionAgent> working = workingAgents();
    if (m_onStopWork && !working.isEmpty())
        (*m_onStopWork)(working);
}

// The resolved ids serve only as a set; walking m_agents gives the result its order, and `shown`
// drops repeated entries of the same id.
QList<DiscussionAgent> ComposerViewModel::mentionedAgents() const
{
    const QStringList ids = resolveMentions(m_text, m_agents);
    const QSet<QString> named(ids.cbegin(), ids.cend());
    QList<DiscussionAgent> mentioned;
    QSet<QString> shown;
    for (const DiscussionAgent &agent : m_agents) {
        if (named.contains(agent.agentId) && !shown.contains(agent.agentId)) {
            shown.insert(agent.agentId);
            mentioned.append(agent);
        }
    }
    return mentioned;
}

void ComposerViewModel::removeMention(const DiscussionAgent &agent)
{
    setText(removingMentions(agent, m_text, m_agents));
}

// Mention is tested first, so it wins if the text satisfies both queries.
ComposerViewModel::Card ComposerViewModel::card() const
{
    if (activeMentionQuery(m_text))
        return Card::Mention;
    if (recipeQuery())
        return Card::Steps;
    return Card::None;
}

QList<DiscussionAgent> ComposerViewModel::mentionSuggestions() const
{
    const std::optional<QString> query = activeMentionQuery(m_text);
    if (!query)
        return {};
    return mentionPickerAgents(*query, m_suggestionAgents.value_or(m_agents))
        .mid(0, suggestionLimit);
}

// Nullopt means there is no "@" query or there are rows to show, so this text and the rows never
// appear together.
std::optional<QString> ComposerViewModel::mentionEmptyText() const
{
    const std::optional<QString> query = activeMentionQuery(m_text);
    if (!query || !mentionSuggestions().isEmpty())
        return std::nullopt;
    if (m_agents.isEmpty())
        return QStringLiteral("No agents in this workspace yet.");
    return QStringLiteral("No agents match \u201c@") + *query + QStringLiteral("\u201d.");
}

void ComposerViewModel::pickMention(const DiscussionAgent &agent)
{
    setText(completingMention(m_text, agent));
}

// Clamped on reading because the rows can shrink without a text change, for example when the
// agents are replaced: a stored 4 with two rows left gives 1. With no rows it returns 0, which is
// not a valid index, so callers check for an empty list first.
int ComposerViewModel::highlighted() const
{
    const qsizetype rows
        = card() == Card::Mention ? mentionSuggestions().size() : recipeSuggestions().size();
    return rows == 0 ? 0 : int(std::clamp<qsizetype>(m_highlight, 0, rows - 1));
}

bool ComposerViewModel::moveHighlight(int step)
{
    const qsizetype rows = card() == Card::Mention ? mentionSuggestions().size()
        : card() == Card::Steps                    ? recipeSuggestions().size()
                                                   : 0;
    if (rows == 0)
        return false;
    // Adding `rows` is needed because % keeps the sign of a negative number: from row 0 of 3, a
    // step of -1 gives -1, then 2, the last row. Starting from highlighted() leaves out a stored
    // value that is past the end.
    m_highlight = int(((highlighted() + step) % rows + rows) % rows);
    Q_EMIT changed();
    return true;
}

// An "@" card without rows returns false at once and leaves the key to the caller.
bool ComposerViewModel::pickHighlighted()
{
    if (card() == Card::Mention) {
        const QList<DiscussionAgent> offered = mentionSuggestions();
        if (offered.isEmpty())
            return false;
        pickMention(offered.at(highlighted()));
        return true;
    }
    // The create entry is never picked by a key: "/tmp" then Return sends what was typed.
    const QList<WorkflowRecipe> offered = recipeSuggestions();
    if (card() != Card::Steps || offered.isEmpty())
        return false;
    pickRecipe(offered.at(highlighted()));
    return true;
}

QList<WorkflowRecipe> ComposerViewModel::recipes() const
{
    return m_shared.steps.recipes();
}

std::optional<QString> ComposerViewModel::recipeQuery() const
{
    return recipeSlashQuery(m_text);
}

QList<WorkflowRecipe> ComposerViewModel::recipeSuggestions() const
{
    const std::optional<QString> query = recipeQuery();
    if (!query)
        return {};
    return filterRecipes(*query, recipes()).mid(0, suggestionLimit);
}

std::optional<QString> ComposerViewModel::recipeEmptyText() const
{
    const std::optional<QString> query = recipeQuery();
    if (!query || !recipeSuggestions().isEmpty())
        return std::nullopt;
    // An empty store and a query that matches nothing get different texts, so the unfiltered list
    // is checked here.
    if (recipes().isEmpty())
        return noStepsText;
    return QStringLiteral("No Steps match \u201c/") + *query + QStringLiteral("\u201d.");
}

// The trimmed query is compared with the ids exactly, case included, so "deploy" hides the entry
// only if a list has the id "deploy". The label shows the slug, the same id newRecipe would give,
// and not the text as typed.
std::optional<QString> ComposerViewModel::createRecipeLabel() const
{
    const std::optional<QString> query = recipeQuery();
    if (!query)
        return std::nullopt;
    const QString trimmed = query->trimmed();
    if (!trimmed.isEmpty()) {
        for (const WorkflowRecipe &recipe : recipes())
            if (recipe.id == trimmed)
                return std::nullopt;
    }
    const QString slug = recipeSlug(*query);
    if (slug.isEmpty())
        return QStringLiteral("Create Steps\u2026");
    return QStringLiteral("Create \u201c/") + slug + QStringLiteral("\u201d\u2026");
}

void ComposerViewModel::pickRecipe(const WorkflowRecipe &recipe)
{
    setText(insertRecipeCommand(m_text, recipe));
}

// The name is made from the slug: "code-review" becomes "Code review". An empty slug leaves the
// name empty, hence the check before name[0]. One blank phase with a fresh id is added, so the
// list does not start without any.
WorkflowRecipe ComposerViewModel::newRecipe(const QString &query)
{
    WorkflowRecipe recipe;
    recipe.id = recipeSlug(query);
    QString name = recipe.id;
    name.replace(u'-', u' ');
    if (!name.isEmpty())
        name[0] = name.at(0).toUpper();
    recipe.name = name;
    recipe.phases.append({QUuid::createUuid(), QString(), QString()});
    return recipe;
}

void ComposerViewModel::startNewRecipe()
{
    m_creatingRecipe = newRecipe(recipeQuery().value_or(QString()));
    Q_EMIT creatingRecipeChanged();
}

// The list is stored first, so it can already be found when the text changes to its command. The
// held copy is cleared before the signal, so listeners find no recipe being created.
void ComposerViewModel::saveNewRecipe(const WorkflowRecipe &recipe)
{
    m_shared.steps.saveCustom(recipe);
    m_creatingRecipe.reset();
    Q_EMIT creatingRecipeChanged();
    setText(insertRecipeCommand(m_text, recipe));
}

// Neither the store nor the text is touched, so the typed query stays in place.
void ComposerViewModel::cancelNewRecipe()
{
    m_creatingRecipe.reset();
    Q_EMIT creatingRecipeChanged();
}

// Asks for an uploader and not canAttach(), so the cue does not go away while a message is being
// sent.
bool ComposerViewModel::attachCueWanted() const
{
    return m_shared.replyMilestone.hasOccurred() && m_onUpload.has_value();
}

// The text is not trimmed here: a single typed space already ends the cue.
bool ComposerViewModel::firstMessageCueWanted() const
{
    const bool sent = m_shared.sentMilestone.hasOccurred();
    const bool overlay = m_shared.overlays.firstConversationVisible();
    const bool teams = !m_shared.recipeStore.deployedTeams().isEmpty();
    return !sent && !overlay && teams && m_text.isEmpty();
}

// Only 1 takes the singular, so 0 gives "0 steps".
QString ComposerViewModel::stepCountText(qsizetype phases)
{
    return QString::number(phases)
        + (phases == 1 ? QStringLiteral(" step") : QStringLiteral(" steps"));
}

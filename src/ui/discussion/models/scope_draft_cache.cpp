/*
 * Keeps one composer text in step with the draft binding of the scope on show. Typed text reaches
 * the binding first and the cached text second; text the binding opens with or replaces arrives
 * through the same store step, which signals real changes. beginScope must run at each scope
 * change, since a binding is built for one workspace and key.
 */
#include "ui/discussion/models/scope_draft_cache.h"

#include "ui/discussion/models/discussion_screen_scope.h"

#include "discussion/composer/composer_drafts.h"
#include "discussion/discussion_view_model.h"
#include "discussion/feed_mentions.h"

ScopeDraftCache::ScopeDraftCache(ComposerDraftStore &drafts, ComposerPrefill &prefill,
                                 const DiscussionScreenScope &scope)
    : m_drafts(drafts)
    , m_prefill(prefill)
    , m_scope(scope)
    // Until the first scope load the composer writes under the scope it was given.
    , m_binding(std::make_unique<ComposerDraftBinding>(
          drafts, prefill, scope.workspaceId(), scope.key(), ComposerDraftBinding::Prefills::Taken))
{ }

ScopeDraftCache::~ScopeDraftCache() = default;

void ScopeDraftCache::storeDraft(const QString &text)
{
    // Stops repeats: a view writing back the text it was just given causes no second signal.
    if (text == m_draft)
        return;
    m_draft = text;
    Q_EMIT draftChanged(m_draft);
}

void ScopeDraftCache::setDraft(const QString &text)
{
    m_binding->textEdited(text);
    storeDraft(text);
}

void ScopeDraftCache::beginScope()
{
    m_binding = std::make_unique<ComposerDraftBinding>(m_drafts, m_prefill, m_scope.workspaceId(),
                                                       m_scope.key(),
                                                       ComposerDraftBinding::Prefills::Taken);
    // Connected before open, so a replacement signalled while opening is not lost; if open then
    // returns that same text, storing it again does nothing.
    connect(m_binding.get(), &ComposerDraftBinding::textReplaced, this,
            &ScopeDraftCache::storeDraft);
    storeDraft(m_binding->open());
}

void ScopeDraftCache::prefill(const QString &text, const std::optional<QString> &answering)
{
    // Armed first, so that the question is already in place when the text is written.
    if (answering)
        m_prefill.arm(m_scope.workspaceId(), m_scope.key(), *answering);
    m_prefill.write(m_scope.workspaceId(), m_scope.key(), text);
}

std::optional<QString> ScopeDraftCache::armedAnswer() const
{
    return m_prefill.armedAnswer(m_scope.workspaceId(), m_scope.key());
}

std::optional<QString> ScopeDraftCache::generalMentionWarning() const
{
    if (m_scope.inputs().mode.kind() != DiscussionMode::Kind::Workspace)
        return std::nullopt;
    if (resolveMentions(m_draft, m_scope.model().mentionableAgents()).isEmpty())
        return std::nullopt;
    return lobbyMentionWarning;
}

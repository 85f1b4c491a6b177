/*
 * Proposes one message at a time for a conversation's composer and remembers the last one, so a
 * newer proposal can withdraw it and pending() can tell whether it still waits.
 */
#include "ui/onboarding/first_run/first_run_composer_prefill.h"

#include "discussion/composer/composer_drafts.h"

namespace {

// The conversation key the composers file a target under: the room's id, "" for the lobby.
QString keyOf(const FirstConversationGuide::PrefillTarget &target)
{
    return target.kind == FirstConversationGuide::PrefillTarget::Kind::Room ? target.id : QString();
}

} // namespace

void FirstRunComposerPrefill::propose(const QString &workspaceId, const Prefill &prefill)
{
    // Checked before m_last is overwritten, since pending() compares with it. Going from room r1
    // to the lobby takes back r1's text; with the same key the write below is enough.
    if (m_last && pending(m_last->first) && keyOf(m_last->second.target) != keyOf(prefill.target))
        m_prefill.take(m_last->first, keyOf(m_last->second.target));
    m_last = std::pair {workspaceId, prefill};
    m_prefill.write(workspaceId, keyOf(prefill.target), prefill.text,
                    ComposerPrefill::Landing::IntoEmptyDraft);
}

std::optional<FirstRunComposerPrefill::Prefill>
FirstRunComposerPrefill::pending(const QString &workspaceId) const
{
    if (!m_last || m_last->first != workspaceId)
        return std::nullopt;
    const QHash<QString, QString> waiting = m_prefill.pending(workspaceId);
    const auto text = waiting.constFind(keyOf(m_last->second.target));
    // A differing text counts as not this proposal, so propose() does not take it back.
    if (text == waiting.cend() || *text != m_last->second.text)
        return std::nullopt;
    return m_last->second;
}

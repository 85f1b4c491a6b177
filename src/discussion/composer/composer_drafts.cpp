/*
 * Keeps unsent composer text per workspace and conversation, and hands over text that other code
 * wants placed in a composer. A binding ties one composer to one conversation: opening it loads
 * the draft and merges a waiting prefill, and after that it listens for new ones. Taking a prefill
 * removes it, so it lands once. Each edit or merge goes straight to the draft store, so the text
 * outlives the binding. Armed answers are request ids kept beside the prefills under the same
 * keys.
 */
#include "composer_drafts.h"

namespace {

QString composerConversationKey(const std::optional<QString> &key)
{
    // An absent key and an empty one share the same entry.
    return key.value_or(QString());
}

// Drops one conversation's entry, and the workspace once it has none left.
void removeComposerEntry(QHash<QString, QHash<QString, QString>> &tables,
                         const QString &workspaceId, const std::optional<QString> &key)
{
    const auto table = tables.find(workspaceId);
    if (table == tables.end())
        return;
    table->remove(composerConversationKey(key));
    if (table->isEmpty())
        tables.erase(table);
}

} // namespace

QString ComposerDraftStore::draft(const QString &workspaceId,
                                  const std::optional<QString> &key) const
{
    // Looking up by value yields empty text for an unknown workspace or conversation and creates
    // no entry.
    return m_drafts.value(workspaceId).value(composerConversationKey(key));
}

void ComposerDraftStore::write(const QString &workspaceId, const std::optional<QString> &key,
                               const QString &text)
{
    // Only truly empty text deletes the entry; a draft of spaces is stored as it is.
    if (!text.isEmpty()) {
        m_drafts[workspaceId].insert(composerConversationKey(key), text);
        return;
    }
    removeComposerEntry(m_drafts, workspaceId, key);
}

void ComposerDraftStore::removeAll()
{
    m_drafts.clear();
}

QHash<QString, QString> ComposerPrefill::pending(const QString &workspaceId) const
{
    return m_pending.value(workspaceId);
}

void ComposerPrefill::write(const QString &workspaceId, const std::optional<QString> &key,
                            const QString &text, Landing landing)
{
    QHash<QString, QString> &pending = m_pending[workspaceId];
    pending.insert(composerConversationKey(key), text);
    // A later write replaces both the text and its landing, so an earlier mark for an empty draft
    // has to be cleared when the new text goes after the draft.
    if (landing == Landing::IntoEmptyDraft)
        m_intoEmpty[workspaceId].insert(composerConversationKey(key));
    else if (m_intoEmpty.contains(workspaceId))
        m_intoEmpty[workspaceId].remove(composerConversationKey(key));
    Q_EMIT pendingChanged(workspaceId, pending);
}

ComposerPrefill::Landing ComposerPrefill::landing(const QString &workspaceId,
                                                  const std::optional<QString> &key) const
{
    return m_intoEmpty.value(workspaceId).contains(composerConversationKey(key))
        ? Landing::IntoEmptyDraft
        : Landing::AfterDraft;
}

std::optional<QString> ComposerPrefill::take(const QString &workspaceId,
                                             const std::optional<QString> &key)
{
    const auto pending = m_pending.find(workspaceId);
    if (pending == m_pending.end() || !pending->contains(composerConversationKey(key)))
        return std::nullopt;
    const QString taken = pending->take(composerConversationKey(key));
    if (const auto intoEmpty = m_intoEmpty.find(workspaceId); intoEmpty != m_intoEmpty.end()) {
        intoEmpty->remove(composerConversationKey(key));
        if (intoEmpty->isEmpty())
            m_intoEmpty.erase(intoEmpty);
    }
    // The copy is needed because the erase below destroys the table, while the signal still has to
    // carry what is left.
    const QHash<QString, QString> now = *pending;
    if (now.isEmpty())
        m_pending.erase(pending);
    Q_EMIT pendingChanged(workspaceId, now);
    return taken;
}

std::optional<QString> ComposerPrefill::armedAnswer(const QString &workspaceId,
                                                    const std::optional<QString> &key) const
{
    const QHash<QString, QString> armed = m_armedAnswers.value(workspaceId);
    const auto found = armed.constFind(composerConversationKey(key));
    if (found == armed.constEnd())
        return std::nullopt;
    return *found;
}

void ComposerPrefill::arm(const QString &workspaceId, const std::optional<QString> &key,
                          const QString &requestId)
{
    m_armedAnswers[workspaceId].insert(composerConversationKey(key), requestId);
}

void ComposerPrefill::disarm(const QString &workspaceId, const std::optional<QString> &key)
{
    removeComposerEntry(m_armedAnswers, workspaceId, key);
}

void ComposerPrefill::removeAll()
{
    // The workspaces are noted before clearing so that each can be told its table is now empty;
    // those with armed answers alone get no signal.
    const QStringList published = m_pending.keys();
    m_pending.clear();
    m_intoEmpty.clear();
    m_armedAnswers.clear();
    for (const QString &workspaceId : published)
        Q_EMIT pendingChanged(workspaceId, {});
}

QString appendingPrefill(const QString &prefill, const QString &current,
                         ComposerPrefill::Landing landing)
{
    const QString kept = current.trimmed();
    if (kept.isEmpty())
        return prefill;
    // Text the person has already written wins here, and the prefill is not added.
    if (landing == ComposerPrefill::Landing::IntoEmptyDraft)
        return current;
    // The draft "Hi " with the prefill "Bye" becomes "Hi", an empty line and "Bye".
    return kept + QStringLiteral("\n\n") + prefill;
}

ComposerDraftBinding::ComposerDraftBinding(ComposerDraftStore &drafts, ComposerPrefill &prefill,
                                           QString workspaceId, std::optional<QString> key,
                                           Prefills prefills, QObject *parent)
    : QObject(parent)
    , m_drafts(drafts)
    , m_prefill(prefill)
    , m_workspaceId(std::move(workspaceId))
    , m_key(std::move(key))
    , m_prefills(prefills)
{ }

QString ComposerDraftBinding::open()
{
    m_text = m_drafts.draft(m_workspaceId, m_key);
    if (m_prefills == Prefills::Ignored)
        return m_text;
    // Opening on a blank draft drops the armed answer. This looks at the stored draft, so it must
    // come before a waiting prefill fills the text.
    if (m_text.trimmed().isEmpty())
        m_prefill.disarm(m_workspaceId, m_key);
    // The landing has to be read first, because taking the prefill clears its mark; otherwise it
    // would always come out as after the draft.
    const ComposerPrefill::Landing landing = m_prefill.landing(m_workspaceId, m_key);
    if (const std::optional<QString> waiting = m_prefill.take(m_workspaceId, m_key))
        textEdited(appendingPrefill(*waiting, m_text, landing));
    // The unique connection lets open be called again without delivering a prefill twice. Bindings
    // that ignore prefills have returned earlier and are never connected.
    connect(&m_prefill, &ComposerPrefill::pendingChanged, this,
            &ComposerDraftBinding::deliverPending, Qt::UniqueConnection);
    return m_text;
}

void ComposerDraftBinding::textEdited(const QString &text)
{
    m_text = text;
    // Writes through without signalling a replacement, so typing is not echoed back to the editor.
    m_drafts.write(m_workspaceId, m_key, text);
}

void ComposerDraftBinding::deliverPending(const QString &workspaceId,
                                          const QHash<QString, QString> &pending)
{
    // Taking the prefill below emits the same signal again; the key is gone by then, so the nested
    // call ends here.
    if (workspaceId != m_workspaceId || !pending.contains(composerConversationKey(m_key)))
        return;
    const ComposerPrefill::Landing landing = m_prefill.landing(m_workspaceId, m_key);
    const std::optional<QString> waiting = m_prefill.take(m_workspaceId, m_key);
    if (!waiting)
        return;
    const QString shown = appendingPrefill(*waiting, m_text, landing);
    // The prefill is used up even when the text stays the same, as when it was meant for an empty
    // draft and the person has written something.
    if (shown == m_text)
        return;
    // The draft is stored before the signal, so a listener that reads the store finds the new
    // text.
    textEdited(shown);
    Q_EMIT textReplaced(m_text);
}

#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class ComposerDraftBinding;
class ComposerDraftStore;
class ComposerPrefill;
class DiscussionScreenScope;

// The composer's text of the scope on show. At every scope change the scope's own draft comes
// back (a blank one drops its armed answer) with any waiting prefill appended; prefills written
// while it shows are taken at once; every change is kept as the scope's draft. Main thread.
class ScopeDraftCache : public QObject
{
    Q_OBJECT
public:
    static inline const QString lobbyMentionWarning
        = QStringLiteral("@mentions will reply in the Lobby, not a thread");

    ScopeDraftCache(ComposerDraftStore &drafts, ComposerPrefill &prefill,
                    const DiscussionScreenScope &scope);
    ~ScopeDraftCache() override;

    const QString &draft() const { return m_draft; }
    void setDraft(const QString &text);
    // A new scope shows: its text replaces the last one's.
    void beginScope();

    // Puts the text into this scope's composer through its prefill, first arming the question
    // the next message answers when there is one.
    void prefill(const QString &text, const std::optional<QString> &answering);
    // The question the next message of this scope answers.
    std::optional<QString> armedAnswer() const;

    // The Lobby's warning under a draft that mentions an agent.
    std::optional<QString> generalMentionWarning() const;

Q_SIGNALS:
    void draftChanged(const QString &draft);

private:
    void storeDraft(const QString &text);

    ComposerDraftStore &m_drafts;
    ComposerPrefill &m_prefill;
    const DiscussionScreenScope &m_scope;
    std::unique_ptr<ComposerDraftBinding> m_binding;
    QString m_draft;
};

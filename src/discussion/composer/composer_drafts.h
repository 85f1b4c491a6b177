#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

// Composer text kept outside the composer. A conversation key names one composer: the object or
// discussion id, "" for the lobby (no key reads as ""), "thread:" + the root message id for a
// reply thread; keys are used verbatim. Every table is kept per workspace, so a lobby draft of
// one workspace never shows in another, and the identity purge empties them all. Memory only;
// the composition root owns one of each. Main thread.

// The unsent text of every conversation.
class ComposerDraftStore
{
public:
    // The draft under the key; "" when there is none.
    QString draft(const QString &workspaceId, const std::optional<QString> &key) const;
    // A non-empty text is stored (blank ones too); an empty one removes the key.
    void write(const QString &workspaceId, const std::optional<QString> &key, const QString &text);
    void removeAll();

private:
    QHash<QString, QHash<QString, QString>> m_drafts;
};

// Text waiting to be put into a conversation's composer, and the decision request the next
// message of a conversation answers.
class ComposerPrefill : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // How a waiting text meets the draft: after it, or only into an empty one (a proposed first
    // message never mixes with what the person typed, and is used up all the same).
    enum class Landing { AfterDraft, IntoEmptyDraft };

    // The waiting texts of the workspace by conversation key.
    QHash<QString, QString> pending(const QString &workspaceId) const;
    // Replaces any text waiting under the key, then publishes.
    void write(const QString &workspaceId, const std::optional<QString> &key, const QString &text,
               Landing landing = Landing::AfterDraft);
    // How the text waiting under the key lands; after the draft when none waits.
    Landing landing(const QString &workspaceId, const std::optional<QString> &key) const;
    // Removes and gives the waiting text, publishing once; none (and no publication) when
    // nothing waits.
    std::optional<QString> take(const QString &workspaceId, const std::optional<QString> &key);

    std::optional<QString> armedAnswer(const QString &workspaceId,
                                       const std::optional<QString> &key) const;
    void arm(const QString &workspaceId, const std::optional<QString> &key,
             const QString &requestId);
    void disarm(const QString &workspaceId, const std::optional<QString> &key);

    void removeAll();

Q_SIGNALS:
    // After every change of a workspace's waiting texts, with the whole new map; delivered
    // synchronously.
    void pendingChanged(const QString &workspaceId, const QHash<QString, QString> &pending);

private:
    QHash<QString, QHash<QString, QString>> m_pending;
    // The keys whose waiting text lands only into an empty draft, per workspace.
    QHash<QString, QSet<QString>> m_intoEmpty;
    QHash<QString, QHash<QString, QString>> m_armedAnswers;
};

// The composer's text once a prefill arrives: the prefill alone when the current text is
// blank, else the trimmed text, a blank line and the prefill (never trimmed); into an empty
// draft only, a draft with text in it stays as it is.
QString appendingPrefill(const QString &prefill, const QString &current,
                         ComposerPrefill::Landing landing = ComposerPrefill::Landing::AfterDraft);

// One open composer's use of the two stores: loading its text on open, taking prefills written
// while it is open, writing every change back as its draft. Lobby and conversation screens
// take prefills and armed answers; a reply thread only keeps its draft.
class ComposerDraftBinding : public QObject
{
    Q_OBJECT
public:
    enum class Prefills { Taken, Ignored };

    ComposerDraftBinding(ComposerDraftStore &drafts, ComposerPrefill &prefill, QString workspaceId,
                         std::optional<QString> key, Prefills prefills, QObject *parent = nullptr);

    // The text to show on opening: the draft; its armed answer dropped when that draft is
    // blank; then a waiting prefill appended.
    QString open();
    // The composer's text changed (written back as the draft).
    void textEdited(const QString &text);
    const QString &text() const { return m_text; }

Q_SIGNALS:
    // A prefill arrived while open: the composer shows this text now (already the draft).
    void textReplaced(const QString &text);

private:
    void deliverPending(const QString &workspaceId, const QHash<QString, QString> &pending);

    ComposerDraftStore &m_drafts;
    ComposerPrefill &m_prefill;
    QString m_workspaceId;
    std::optional<QString> m_key;
    Prefills m_prefills;
    QString m_text;
};

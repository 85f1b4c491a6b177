#pragma once

#include "api/artifact_ref.h"
#include "discussion/conversation_message.h"

#include <QObject>
#include <QSet>

class ComposerDraftStore;
class ComposerPrefill;
class DecisionsAndStaffingQueue;
class DiscussionScreenScope;
class PersonaReading;
class RoomBoardIndex;
class ScopeDraftCache;
class WorkflowRecipeStore;

// Posts the scope's draft: to the agent of a direct message, elsewhere to whom it mentions
// (names alike go to the room's team); as the answer of the question the composer was armed with; a
// Steps command arms its list. The text stays in the composer while the post is on its way (the
// model's sending flag) and empties the moment the workspace takes it, unless the person has
// changed it meanwhile; a refused or failed post leaves it there, gives the attachments back and
// restores the Steps armed before, and the same draft sent again goes under the first post's key
// (`UnsentPosts`), so a post the workspace took unanswered is not made twice; once such a post
// shows in the feed after all, the composer no longer says it was not sent and empties as for a
// taken post. Also posts a person's message again. Main thread.
class DraftSender : public QObject
{
    Q_OBJECT
public:
    // What a post reads and arms beside the draft.
    struct Services
    {
        // Where a taken post's draft is emptied when its screen has gone or shows another scope.
        ComposerDraftStore &drafts;
        ComposerPrefill &prefill;
        WorkflowRecipeStore &steps;
        const PersonaReading &recipes;
        const RoomBoardIndex &boards;
    };

    DraftSender(Services services, const DiscussionScreenScope &scope, ScopeDraftCache &drafts,
                DecisionsAndStaffingQueue &decisions);

    // Short enough for the banner beside "Posting to" at the window's default width; the text
    // itself stays in the composer below it.
    static inline const QString notSentText
        = QStringLiteral("Not sent \u2014 press Return to send it again.");

    // Returns at once.
    void sendDraft(const QList<ArtifactRef> &attachments);
    // What the composer says of the last post while its text waits unchanged after a failure
    // (notSentText), none otherwise.
    std::optional<QString> failure() const;
    // Posts a person's message again with its mentions and attachments.
    void resendMessage(const DiscussionMessage &message);

Q_SIGNALS:
    // A refused or failed post's attachments, for the composer to show again.
    void attachmentsReturned(const QList<ArtifactRef> &refs);
    void failureChanged();

private:
    QSet<QString> roomTeamIds() const;
    // The failed post of `text` shows in the feed: it was taken after all.
    void takenAfterAll(const QString &workspace, const QString &key, const QString &text);

    Services m_services;
    const DiscussionScreenScope &m_scope;
    ScopeDraftCache &m_drafts;
    DecisionsAndStaffingQueue &m_decisions;
    // The text of the last post that failed, in the scope it was sent from.
    std::optional<std::pair<QString, QString>> m_failed;
    // Hears the feed for it (DiscussionViewModel::unsentPostTaken).
    QMetaObject::Connection m_failedWatch;
};

#pragma once

#include "api/artifact_ref.h"
#include "discussion/conversation_message.h"

#include <QObject>
#include <QSet>

class ComposerPrefill;
class DecisionsAndStaffingQueue;
class DiscussionScreenScope;
class PersonaReading;
class RoomBoardIndex;
class ScopeDraftCache;
class WorkflowRecipeStore;

// Posts the scope's draft: to the agent of a direct message, elsewhere to whom it mentions
// (names alike go to the room's team); as the answer of the question the composer was armed with; a
// Steps command arms its list. The composer empties at once; a refused or failed post gives the
// text and the attachments back and restores the Steps armed before. Also posts a person's
// message again. Main thread.
class DraftSender : public QObject
{
    Q_OBJECT
public:
    // What a post reads and arms beside the draft.
    struct Services
    {
        ComposerPrefill &prefill;
        WorkflowRecipeStore &steps;
        const PersonaReading &recipes;
        const RoomBoardIndex &boards;
    };

    DraftSender(Services services, const DiscussionScreenScope &scope, ScopeDraftCache &drafts,
                DecisionsAndStaffingQueue &decisions);

    // Returns at once.
    void sendDraft(const QList<ArtifactRef> &attachments);
    // Posts a person's message again with its mentions and attachments.
    void resendMessage(const DiscussionMessage &message);

Q_SIGNALS:
    // A refused or failed post's attachments, for the composer to show again.
    void attachmentsReturned(const QList<ArtifactRef> &refs);

private:
    QSet<QString> roomTeamIds() const;

    Services m_services;
    const DiscussionScreenScope &m_scope;
    ScopeDraftCache &m_drafts;
    DecisionsAndStaffingQueue &m_decisions;
};

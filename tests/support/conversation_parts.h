#pragma once

#include "discussion/composer/composer_drafts.h"
#include "discussion/conversation_context.h"
#include "discussion/first_message_milestone.h"
#include "discussion/transcript_cache.h"

// The real per-workspace parts a conversation screen is built over, for a test fixture to
// inherit: transcripts, the first-message milestone, neighbours, drafts and prefills.
struct ConversationParts
{
    DiscussionTranscriptCache transcripts;
    FirstMessageMilestone milestone;
    ConversationNeighbours neighbours;
    ComposerDraftStore drafts;
    ComposerPrefill prefill;

    ConversationContext conversationContext(TallowinKit::Clock &clock,
                                            TallowinKit::Sleeper &sleeper, RosterReading &roster,
                                            WakeSubscribing &wake)
    {
        return {clock, sleeper, roster, wake, transcripts, milestone, neighbours};
    }
};

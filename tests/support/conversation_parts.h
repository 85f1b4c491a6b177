#pragma once

#include "quiet_neighbours.h"

#include "discussion/composer/composer_drafts.h"
#include "discussion/conversation_context.h"
#include "discussion/first_message_milestone.h"
#include "discussion/transcript_cache.h"

// The real per-workspace parts a conversation screen is built over, for a test fixture to
// inherit: transcripts, the first-message milestone, quiet neighbours over the fixture's clock,
// drafts and prefills.
struct ConversationParts
{
    explicit ConversationParts(const TallowinKit::Clock &clock)
        : quietNeighbours(clock)
    { }

    DiscussionTranscriptCache transcripts;
    FirstMessageMilestone milestone;
    TestSupport::QuietNeighbours quietNeighbours;
    ConversationNeighbours &neighbours = quietNeighbours.neighbours;
    ComposerDraftStore drafts;
    ComposerPrefill prefill;

    ConversationContext conversationContext(TallowinKit::Clock &clock,
                                            TallowinKit::Sleeper &sleeper, RosterReading &roster,
                                            WakeSubscribing &wake)
    {
        return {clock, sleeper, roster, wake, transcripts, milestone, neighbours};
    }
};

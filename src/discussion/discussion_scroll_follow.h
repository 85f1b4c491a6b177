#pragma once

// Whether the conversation feed follows its newest message. The discussion list's feed fills
// and updates it; the scroll driver only reads it.
struct DiscussionScrollFollow
{
    bool atBottom = true;
    bool followTail = true;
    bool hasGap = false; // empty space measured under the last row
    double lastSentinel = 0;
    double lastContent = 0;
    double lastViewportHeight = 0;
    bool unsampledStateChange = false;
    bool unexplainedScrollUp = false;
};

// The feed's tail-follow state object.
class DiscussionScrollFollowController
{
public:
    virtual ~DiscussionScrollFollowController() = default;
    DiscussionScrollFollow follow;
};

// The composer's text of a conversation screen's scope: a draft per scope, prefills landing in
// the scope they were written for, armed answers, and the Lobby's mention warning.
#include "screen_parts_fixture.h"

#include "ui/discussion/models/scope_draft_cache.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace scope_draft_cache_test {

using screen_parts::ScreenParts;
using ScopeDrafts = ScreenParts;

// Drives a ScopeDraftCache over the fixture's shared draft and prefill stores, checking both what
// the cache shows and what the stores keep. Text is filed under the workspace and a scope id, the
// empty string standing for the Lobby. Moving to another scope takes two steps in order:
// replaceInputs changes the scope, then beginScope makes the cache pick up that scope's draft and
// its waiting prefill. The last test checks how the mention warning depends on the mode and the
// draft.
DiscussionScreenInputs objectScope(const QString &id)
{
    DiscussionScreenInputs inputs;
    inputs.mode = DiscussionMode::object(id);
    return inputs;
}

TEST_F(ScopeDrafts, KeepsADraftPerScopeAndTakesPrefillsOfTheScopeOnShow)
{
    DiscussionScreenScope &scope = this->scope();
    ScopeDraftCache cache(drafts, prefill, scope);
    QStringList shown;
    QObject::connect(&cache, &ScopeDraftCache::draftChanged,
                     [&](const QString &draft) { shown.append(draft); });
    cache.beginScope();
    cache.setDraft("lobby words");
    EXPECT_EQ(drafts.draft(ws, QString()), "lobby words") << "every change is kept";

    prefill.write(ws, QStringLiteral("room_1"), "prepared");
    EXPECT_EQ(cache.draft(), "lobby words") << "another scope's prefill waits";
    scope.replaceInputs(objectScope("room_1"));
    cache.beginScope();
    EXPECT_EQ(cache.draft(), "prepared") << "the waiting prefill lands in the new scope";
    EXPECT_FALSE(prefill.pending(ws).contains("room_1"));
    // Without this the later return to room_1 would bring "prepared" back as its draft instead of
    // an empty composer.
    cache.setDraft("");

    scope.replaceInputs({});
    cache.beginScope();
    EXPECT_EQ(cache.draft(), "lobby words");
    scope.replaceInputs(objectScope("room_1"));
    cache.beginScope();
    EXPECT_EQ(cache.draft(), "") << "an emptied composer leaves no entry";

    prefill.write(ws, QStringLiteral("elsewhere"), "not here");
    EXPECT_EQ(cache.draft(), "");
    prefill.write(ws, QStringLiteral("room_1"), "now");
    EXPECT_EQ(cache.draft(), "now") << "a prefill of the scope on show lands at once";
    cache.setDraft("now and then");
    // A prefill joins existing text after a blank line instead of replacing it, while the empty
    // draft above took "now" with no separator.
    prefill.write(ws, QStringLiteral("room_1"), "more");
    EXPECT_EQ(cache.draft(), "now and then\n\nmore");
    EXPECT_EQ(drafts.draft(ws, QStringLiteral("room_1")), "now and then\n\nmore");
    // Eight signals in order. The first beginScope, which found an empty draft, and the prefill
    // for "elsewhere" add no entry, because the text on show stayed the same.
    EXPECT_EQ(shown,
              (QStringList {"lobby words", "prepared", "", "lobby words", "", "now", "now and then",
                            "now and then\n\nmore"}));
}

TEST_F(ScopeDrafts, ABlankDraftDropsItsArmedAnswerWhenItsScopeShows)
{
    DiscussionScreenScope &scope = this->scope();
    ScopeDraftCache cache(drafts, prefill, scope);
    cache.beginScope();
    cache.prefill("@alpha re \"Ship it?\": ", QStringLiteral("q1"));
    EXPECT_EQ(cache.draft(), "@alpha re \"Ship it?\": ");
    EXPECT_EQ(cache.armedAnswer(), "q1");

    cache.beginScope();
    EXPECT_EQ(cache.armedAnswer(), "q1") << "the written answer is still there";
    // A single space counts as blank though it is not empty, so the next beginScope forgets q1 in
    // the cache and in the prefill store alike.
    cache.setDraft(" ");
    cache.beginScope();
    EXPECT_FALSE(cache.armedAnswer());
    EXPECT_FALSE(prefill.armedAnswer(ws, QString()));

    cache.prefill("no question", std::nullopt);
    EXPECT_EQ(cache.draft(), "no question");
    EXPECT_FALSE(cache.armedAnswer());
}

TEST_F(ScopeDrafts, WarnsInTheLobbyOnlyOfADraftThatMentionsAnAgent)
{
    struct Case
    {
        QString label;
        DiscussionMode mode;
        QString draft;
        bool warns;
    };
    // A mention counts by display name (@Alpha) or by id (@beta), but Gamma is not in the roster.
    // The last two rows mention real agents outside the Lobby, so the mode alone keeps them quiet.
    const QList<Case> cases = {
        {"lobby mention", DiscussionMode::workspace(), "@Alpha hi", true},
        {"lobby id", DiscussionMode::workspace(), "ask @beta", true},
        {"lobby plain", DiscussionMode::workspace(), "no mention", false},
        {"lobby unknown", DiscussionMode::workspace(), "@Gamma hi", false},
        {"direct message", DiscussionMode::discussion("dm_alpha"), "ask @Beta too", false},
        {"object", DiscussionMode::object("wp_1"), "@Alpha hi", false},
    };
    for (const Case &c : cases) {
        DiscussionScreenInputs inputs;
        inputs.mode = c.mode;
        const DiscussionScreenScope &scope = this->scope(inputs);
        // The conversation is never loaded here, so the roster's agents are copied into the model
        // by hand before a draft is checked.
        scope.model().syncAgentsFromRoster();
        ScopeDraftCache cache(drafts, prefill, scope);
        cache.setDraft(c.draft);
        EXPECT_EQ(cache.generalMentionWarning(),
                  c.warns ? std::optional(ScopeDraftCache::lobbyMentionWarning) : std::nullopt)
            << c.label.toStdString();
    }
}

} // namespace scope_draft_cache_test

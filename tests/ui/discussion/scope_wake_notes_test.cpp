// The coordinator's wake notes of a conversation screen's scope: retired once their agent is
// online, withheld while the room's board is not loaded, resolved in place by the first answer.
#include "screen_parts_fixture.h"

#include "ui/discussion/models/scope_wake_notes.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace scope_wake_notes_test {

using screen_parts::ScreenParts;
using ScopeWakeNotesTest = ScreenParts;

TEST_F(ScopeWakeNotesTest, HidesNotesOnceTheirWaitIsOverAndKeepsTheFirstResolution)
{
    roster.roster.first().effectiveStatus = QStringLiteral("online");
    roster.roster.last().effectiveStatus = QStringLiteral("Online");
    const QString waking = wakeNote("waking", "alpha");
    const QString timeout = wakeNote("reply_timeout", "beta");
    const QString idle = wakeNote("board_idle", "", "card_1");
    DiscussionScreenInputs inputs;
    inputs.awaitsBoard = true;
    DiscussionScreenScope &scope = this->scope(inputs);
    load(scope);
    ScopeWakeNotes notes(scope);
    int changes = 0;
    QObject::connect(&notes, &ScopeWakeNotes::changed, [&] { ++changes; });

    notes.resolve();
    EXPECT_EQ(notes.retired(), QSet<QString> {waking}) << "its agent is online";
    EXPECT_EQ(notes.withheld(), QSet<QString> {idle}) << "the board is not loaded yet";
    EXPECT_TRUE(notes.resolved().isEmpty());
    EXPECT_EQ(notes.hidden(), (QSet<QString> {waking, idle}));
    EXPECT_EQ(changes, 1);
    notes.resolve();
    EXPECT_EQ(changes, 1) << "nothing changed";

    // Beta answers: the timeout note stays, resolved in place.
    injectAsAgent("beta", {{"text", "here now"}});
    ASSERT_TRUE(pollNewer(scope));
    notes.resolve();
    ASSERT_TRUE(notes.resolved().contains(timeout));
    const DiscussionWakeNotes::Resolution first = notes.resolved().value(timeout);
    EXPECT_TRUE(
        notes.resolutionCaption(timeout)->startsWith(QString::fromUtf8("Resolved — replied")));
    EXPECT_FALSE(notes.resolutionCaption(waking));
    EXPECT_EQ(changes, 2);
    clock.advance(std::chrono::minutes(2));
    injectAsAgent("beta", {{"text", "still here"}});
    ASSERT_TRUE(pollNewer(scope));
    notes.resolve();
    EXPECT_EQ(notes.resolved().value(timeout), first) << "a note keeps its first resolution";

    // The board loads with its card started: the idle note retires; the waking note stays
    // retired once alpha is no longer online.
    inputs.awaitsBoard = false;
    inputs.unstartedCardIDs = QSet<QString> {};
    scope.replaceInputs(inputs);
    notes.resolve();
    EXPECT_EQ(notes.retired(), (QSet<QString> {waking, idle}));
    EXPECT_TRUE(notes.withheld().isEmpty());
    roster.roster.first().effectiveStatus.reset();
    scope.model().syncAgentsFromRoster();
    notes.resolve();
    EXPECT_TRUE(notes.retired().contains(waking));

    // A new scope starts over, quietly.
    const int before = changes;
    notes.clear();
    EXPECT_TRUE(notes.hidden().isEmpty());
    EXPECT_TRUE(notes.resolved().isEmpty());
    EXPECT_EQ(changes, before);
    notes.resolve();
    EXPECT_EQ(notes.retired(), QSet<QString> {idle}) << "with alpha offline its note shows again";
}

} // namespace scope_wake_notes_test

/*
 * Checks which phrase, if any, describes where an agent works, given its placement, its task and
 * the room's name. The store is filled first through a stub fetch, because the room phrase depends
 * on a name resolved beforehand.
 */
#include "discussion/object_naming_store.h"
#include "discussion/work_place_phrase.h"

#include "manual_clock.h"
#include "task_runner.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace work_place_phrase_test {

namespace {

using namespace WorkPlace;
using Naming = DiscussionObjectLinks::Naming;

TEST(WorkPlace, FeedScopeSetHoldsThePresentIds)
{
    // The absent id and the null one are left out, so the set holds two ids and no blank.
    EXPECT_EQ(feedScopeSet(std::nullopt, QString(), QString("board"), QString("task")),
              (QSet<QString> {"board", "task"}));
}

TEST(WorkPlace, PhrasesFollowThePlacementTheTaskAndTheRoomsNaming)
{
    TestSupport::ManualClock clock;
    ObjectNamingStore store(clock);
    // The stub gives one room a title, one a naming with a null title, and any other id no naming
    // at all.
    store.setFetch([](QString id) -> QCoro::Task<std::optional<Naming>> {
        if (id == "room_launch")
            co_return Naming {QString("Launch"), QString("Room"), false};
        if (id == "room_untitled")
            co_return Naming {QString(), QString("Room"), false};
        co_return std::nullopt;
    });
    TestSupport::runTask(store.resolve("room_launch"));
    TestSupport::runTask(store.resolve("room_untitled"));
    const QSet<QString> feed {"disc_1"};

    EXPECT_EQ(workPlacePhrase(Placement::of(QString("room_launch"), feed), std::nullopt, store),
              (Phrase {Phrase::Kind::InRoom, "Launch"}));
    EXPECT_EQ(workPlacePhrase(Placement::of(QString("room_untitled"), feed), std::nullopt, store),
              (Phrase {Phrase::Kind::Elsewhere, {}}));
    // This room was never resolved; it gets the same phrase as the untitled one, with no name in
    // it.
    EXPECT_EQ(workPlacePhrase(Placement::of(QString("room_unknown"), feed), std::nullopt, store),
              (Phrase {Phrase::Kind::Elsewhere, {}}));
    // No scope: the task only in the lobby (a feed without scope ids).
    EXPECT_EQ(workPlacePhrase(Placement::of(std::nullopt, {}), QString("fix login"), store),
              (Phrase {Phrase::Kind::OnTask, "fix login"}));
    // The feed has a scope id this time, so a missing scope gives no phrase even though there is a
    // task.
    EXPECT_EQ(workPlacePhrase(Placement::of(QString(), feed), QString("fix login"), store),
              std::nullopt);
    // Here: the task when there is one.
    EXPECT_EQ(workPlacePhrase(Placement::of(QString("disc_1"), feed), QString(), store),
              std::nullopt);
    EXPECT_EQ(workPlacePhrase(Placement::of(QString("disc_1"), feed), QString("ship"), store),
              (Phrase {Phrase::Kind::OnTask, "ship"}));
}

} // namespace

} // namespace work_place_phrase_test

// Which deletion the banner shows (the roster's row decides for its own workspace), who may
// restore, and the purge time in calendar days with the locale's own time of day.
#include "rooms/workspace_pending_deletion.h"

#include <gtest/gtest.h>

namespace workspace_pending_deletion_test {

namespace {

// The choice tests pass this fixed time as the current one, so their results don't depend on the
// machine's clock.
const QDateTime now(QDate(2026, 3, 4), QTime(12, 0), Qt::UTC);
const QTimeZone utc = QTimeZone::utc();
const QLocale us(QLocale::English, QLocale::UnitedStates);
const QLocale german(QLocale::German, QLocale::Germany);

// A `pending` of nullopt gives a row with no deletion scheduled. The role defaults to owner, so
// only the test about roles has to pass one.
WorkspaceDTO workspace(const QString &id, std::optional<QString> pending,
                       std::optional<QString> role = QString("owner"))
{
    WorkspaceDTO row;
    row.id = id;
    row.name = "Harbour";
    row.role = std::move(role);
    row.pendingDeleteAt = std::move(pending);
    return row;
}

TEST(PendingDeletionChoice, TheRostersRowDecidesForItsOwnWorkspaceOnly)
{
    // Takes the selected row first and the roster's second, with no workspace hidden.
    const auto of = [](std::optional<WorkspaceDTO> selected, std::optional<WorkspaceDTO> roster) {
        return WorkspacePendingDeletion::of(selected, roster, std::nullopt, now);
    };
    const QString at = "2026-03-05T09:30:00Z";
    EXPECT_FALSE(of(std::nullopt, std::nullopt));
    EXPECT_FALSE(of(workspace("a", std::nullopt), std::nullopt));
    // The selected row carries no time, yet the roster's row for the same id does, and its time is
    // the one returned.
    EXPECT_EQ(of(workspace("a", std::nullopt), workspace("a", at))->purgeAt,
              QDateTime(QDate(2026, 3, 5), QTime(9, 30), Qt::UTC));
    // The reverse case: the roster's row for "a" has no time, which overrules the time still held
    // by the selected row.
    EXPECT_FALSE(of(workspace("a", at), workspace("a", std::nullopt)));
    // A roster row for "b" has no say over "a", so the selected row's own time stands.
    EXPECT_TRUE(of(workspace("a", at), workspace("b", std::nullopt)));
    EXPECT_FALSE(WorkspacePendingDeletion::of(workspace("a", at), std::nullopt, QString("a"), now))
        << "hidden for that workspace";
}

TEST(PendingDeletionChoice, BothTimeFormsParseAndAnUnreadableOneIsNow)
{
    const auto purge = [](const QString &text) {
        return WorkspacePendingDeletion::of(workspace("a", text), std::nullopt, std::nullopt, now)
            ->purgeAt;
    };
    EXPECT_EQ(purge("2026-03-05T09:30:00.250Z").time().msec(), 250);
    EXPECT_EQ(purge("2026-03-05T09:30:00Z").time().minute(), 30);
    // Text that can't be parsed still yields a deletion, with the passed `now` as its purge time,
    // rather than an empty result.
    EXPECT_EQ(purge("soon"), now);
}

TEST(PendingDeletionChoice, OnlyTheOwnerRoleRestores)
{
    const QString at = "2026-03-05T09:30:00Z";
    // The first entry spells out the pair with an optional role, which fixes the element type for
    // the braced entries after it. The role is compared exactly: "Owner" with a capital and a
    // missing role both leave `canRestore` false.
    for (const auto &[role, restores] : {std::pair {std::optional<QString>("owner"), true},
                                         {QString("admin"), false},
                                         {QString("Owner"), false},
                                         {std::nullopt, false}}) {
        EXPECT_EQ(
            WorkspacePendingDeletion::of(workspace("a", at, role), std::nullopt, std::nullopt, now)
                ->canRestore,
            restores);
    }
}

// The table fills these fields by position, so their order matters. `name` becomes the test's name
// suffix and must be unique and free of spaces.
struct PhraseCase
{
    const char *name;
    QDateTime now;
    QDateTime purgeAt;
    QLocale locale;
    QString phrase;
};

class PurgePhrases : public testing::TestWithParam<PhraseCase>
{
};

TEST_P(PurgePhrases, CountCalendarDaysAndUseTheLocalesTime)
{
    const PhraseCase &c = GetParam();
    EXPECT_EQ(WorkspacePendingDeletion::phrase(c.now, c.purgeAt, utc, c.locale), c.phrase);
}

QDateTime at(int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute, second), Qt::UTC);
}

// Days are counted by date, not by elapsed hours. Noon on the 4th to 9:30 on the 7th is 69.5 hours
// but reads "in 3 days", and 23:50 to 00:10 is twenty minutes but reads "tomorrow". The German
// case changes only the date and time; the words around them stay English.
INSTANTIATE_TEST_SUITE_P(
    Table, PurgePhrases,
    testing::Values(
        PhraseCase {"LaterToday", at(4, 12, 0), at(4, 21, 5), us, "today at 9:05 PM"},
        PhraseCase {"Tomorrow", at(4, 12, 0), at(5, 9, 30), us, "tomorrow at 9:30 AM"},
        PhraseCase {"InThreeDays", at(4, 12, 0), at(7, 9, 30), us,
                    "in 3 days, on March 7 at 9:30 AM"},
        PhraseCase {"TwentyFourHourLocale", at(4, 12, 0), at(7, 9, 30), german,
                    "in 3 days, on 7. März at 09:30"},
        PhraseCase {"CalendarNotHours", at(4, 23, 50), at(5, 0, 10), us, "tomorrow at 12:10 AM"},
        PhraseCase {"OneSecondAgo", at(4, 12, 0, 1), at(4, 12, 0), us, "any moment now"}),
    [](const testing::TestParamInfo<PhraseCase> &info) { return std::string(info.param.name); });

TEST(PendingDeletionMessage, TellsWhatIsLostAndWhoCanUndoIt)
{
    const WorkspacePendingDeletion owner {at(5, 9, 30), true};
    EXPECT_EQ(owner.message(at(4, 12, 0), utc, us),
              "Its rooms, agents, tasks and memory are removed for every member tomorrow at 9:30 "
              "AM. Restore it to keep everything.");
    // The purge time is an hour before the given now, so the phrase becomes "any moment now", and
    // `canRestore` false swaps the closing sentence.
    const WorkspacePendingDeletion member {at(4, 11, 0), false};
    EXPECT_EQ(member.message(at(4, 12, 0), utc, us),
              "Its rooms, agents, tasks and memory are removed for every member any moment now. "
              "Only the workspace's owner can restore it.");
    EXPECT_EQ(WorkspacePendingDeletion::title("Harbour"),
              "\u201CHarbour\u201D is scheduled for deletion");
}

} // namespace

} // namespace workspace_pending_deletion_test

// A room's produced files: which links are files, their order and card, a file's card title,
// its short age and the symbol of its kind.
#include "rooms/board/room_produced_files.h"

#include <gtest/gtest.h>

namespace room_produced_files_test {

namespace {

using TallowinKit::JSONValue;

// Builds a link to an object titled after its id, such as "a.md" for "a". The metadata is JSON
// text, so a test can pass a value of the wrong type; by default it is JSON null.
WorkPackageLinkDTO produced(const QString &id, const QString &createdAt,
                            const QByteArray &metadata = "null", bool isCard = false)
{
    WorkPackageLinkDTO link;
    link.edgeType = "produced";
    link.target = {.id = id, .title = id + ".md"};
    // A task state on the target is what makes it a card instead of a file.
    if (isCard)
        link.target.task = WPTaskState {.status = "ready"};
    link.metadata = JSONValue::decode(metadata);
    link.createdAt = createdAt;
    return link;
}

// The link that ties a card to its room; a file's task id is looked up among such targets to find
// the title.
WorkPackageLinkDTO card(const QString &id, const QString &title)
{
    WorkPackageLinkDTO link;
    link.edgeType = "contains";
    link.target = {.id = id, .title = title, .task = WPTaskState {.status = "ready"}};
    return link;
}

TEST(RoomProducedFiles, FilesAreNewestFirstWithTiesInLinkOrderAndTheirCardsTrimmed)
{
    // Three links share one time to test ties, and the two that must be left out carry the newest
    // time, so either would come first if it were let in.
    const QList<WorkPackageLinkDTO> links {
        produced("a", "2026-03-01T10:00:00.000Z", R"({"task_id":" t1\n"})"),
        produced("card", "2026-03-09T10:00:00.000Z", "{}", true),
        produced("b", "2026-03-05T10:00:00.000Z"),
        produced("c", "2026-03-01T10:00:00.000Z", R"({"task_id":"   "})"),
        produced("d", "2026-03-01T10:00:00.000Z", R"({"task_id":7})"),
        card("t1", "Write the docs"),
        [] {
            // Differs from a proper file link only in the capital letter of its edge, since edge
            // types are matched exactly.
            WorkPackageLinkDTO other = produced("e", "2026-03-09T10:00:00.000Z");
            other.edgeType = "Produced";
            return other;
        }()};
    const QList<RoomBoardFile> files = roomProducedFiles(links);
    QStringList ids;
    for (const RoomBoardFile &file : files)
        ids << file.objectID;
    // "b" is the newest file; "a", "c" and "d" have equal times and keep the order of their links,
    // so the sort has to be stable.
    EXPECT_EQ(ids, (QStringList {"b", "a", "c", "d"})) << "a card and another edge are no files";
    // The task id " t1\n" loses its surrounding white space.
    EXPECT_EQ(files.at(1),
              (RoomBoardFile {"a", "a.md", "2026-03-01T10:00:00.000Z", QString("t1")}));
    EXPECT_EQ(files.at(0).taskID, std::nullopt) << "a file of no card is listed too";
    // An id of nothing but spaces counts as none, and so does the number 7 below, which is not
    // turned into text.
    EXPECT_EQ(files.at(2).taskID, std::nullopt);
    EXPECT_EQ(files.at(3).taskID, std::nullopt);
}

TEST(RoomProducedFiles, TheCardTitleComesFromTheFirstContainsLinkOnly)
{
    const RoomBoardFile file {"f", "f.md", "", QString("t1")};
    // The title is trimmed for display, just as the id is.
    EXPECT_EQ(producedFileTaskTitle(file, {card("t1", "  Write the docs \n")}), "Write the docs");
    // The first link to "t1" has a blank title. That ends the search without a title, although a
    // later link to the same card has one.
    EXPECT_EQ(producedFileTaskTitle(file, {card("t1", "   "), card("t1", "Later title")}),
              std::nullopt)
        << "the search stops at the first match";
    EXPECT_EQ(producedFileTaskTitle(file, {card("t2", "Other")}), std::nullopt);
    EXPECT_EQ(producedFileTaskTitle(RoomBoardFile {"f", "f.md", "", std::nullopt},
                                    {card("t1", "Write the docs")}),
              std::nullopt);
}

struct AgeCase
{
    const char *name;
    // Negative values lie in the future: -300 is five minutes after the fixed time.
    qint64 secondsAgo;
    std::optional<QString> text;
};

class Age : public testing::TestWithParam<AgeCase>
{
};

TEST_P(Age, ReadsAsAShortAge)
{
    // A fixed time keeps the ages exact, however slowly the test runs.
    const QDateTime now = QDateTime::fromString("2026-06-01T12:00:00Z", Qt::ISODate);
    // The age is turned into the text form that the function parses, with milliseconds as in the
    // links above.
    const QString at = now.addSecs(-GetParam().secondsAgo).toString(Qt::ISODateWithMs);
    EXPECT_EQ(fileAgeText(at, now), GetParam().text);
}

// Ages are rounded down to the largest unit that fits: 330 seconds read as 5m, and 44 days are 6
// weeks and 2 days, so 6w. A full minute still reads as "now" and 61 seconds are the first "1m",
// while exactly 24 hours are already "1d" and exactly 7 days "1w". A time in the future reads as
// "now".
INSTANTIATE_TEST_SUITE_P(
    Ages, Age,
    testing::Values(AgeCase {"secondsAgo", 59, "now"}, AgeCase {"sixtySeconds", 60, "now"},
                    AgeCase {"future", -300, "now"}, AgeCase {"justOverAMinute", 61, "1m"},
                    AgeCase {"minutes", 5 * 60 + 30, "5m"}, AgeCase {"hours", 3 * 3600 + 59, "3h"},
                    AgeCase {"oneDay", 24 * 3600, "1d"},
                    AgeCase {"sixDays", 6 * 86400 + 3600, "6d"},
                    AgeCase {"oneWeek", 7 * 86400, "1w"}, AgeCase {"weeks", 44 * 86400, "6w"}),
    [](const testing::TestParamInfo<AgeCase> &info) { return info.param.name; });

TEST(RoomProducedFiles, NoAgeForAnEmptyOrUnreadableTime)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    EXPECT_EQ(fileAgeText("", now), std::nullopt);
    // Text that is no date gives no age, which differs from the "now" of a future time.
    EXPECT_EQ(fileAgeText("yesterday", now), std::nullopt);
}

struct SymbolCase
{
    const char *name;
    QString file;
    QString symbol;
};

class KindSymbol : public testing::TestWithParam<SymbolCase>
{
};

TEST_P(KindSymbol, FollowsTheLastExtension)
{
    // Upper and lower case are treated alike, so "PDF" finds the same symbol as "pdf" would.
    EXPECT_EQ(fileKindSymbol(GetParam().file), GetParam().symbol);
}

// Only the part after the last dot counts: "site.tar.gz" goes by "gz". A name without a dot is
// looked up whole, which is why "md" gets the text symbol while "README" falls back to "doc". An
// empty extension, as in "draft.", and an unknown one fall back as well.
INSTANTIATE_TEST_SUITE_P(
    Names, KindSymbol,
    testing::Values(SymbolCase {"markdown", "notes.md", "doc.text"},
                    SymbolCase {"upperPdf", "Report.PDF", "doc.richtext"},
                    SymbolCase {"image", "shot.webp", "photo"},
                    SymbolCase {"sheet", "numbers.csv", "tablecells"},
                    SymbolCase {"data", "config.yml", "curlybraces"},
                    SymbolCase {"code", "main.cpp", "chevron.left.forwardslash.chevron.right"},
                    SymbolCase {"archive", "site.tar.gz", "shippingbox"},
                    SymbolCase {"noDot", "README", "doc"},
                    SymbolCase {"trailingDot", "draft.", "doc"},
                    SymbolCase {"markdownNamedLikeAnExtension", "md", "doc.text"},
                    SymbolCase {"empty", "", "doc"}, SymbolCase {"unknown", "movie.mov", "doc"}),
    [](const testing::TestParamInfo<SymbolCase> &info) { return info.param.name; });

} // namespace

} // namespace room_produced_files_test

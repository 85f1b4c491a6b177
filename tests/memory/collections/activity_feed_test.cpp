// The activity feed's merge: one entry per record, carrying the record it tells of, newest
// first, ties by id, unreadable times last, capped. How a row reads is the screen's
// (activity_rows_model_test).
#include "memory/collections/activity_feed.h"

#include <gtest/gtest.h>

namespace activity_feed_test {

using ActivityFeed::buildEntries;

// Every buildEntries call in these tests gets this fixed noon UTC as the present. The relative
// labels therefore do not depend on the machine's clock: a record stamped 11:00Z must read "1 hour
// ago".
const QDateTime now(QDate(2026, 6, 19), QTime(12, 0), Qt::UTC);

// Takes both times as text, so a test can pass an unreadable one such as "soon", or the same
// instant in two spellings.
MemoryObjectDTO object(QString id, QString created, QString updated, QString type = "note",
                       std::optional<QString> source = std::nullopt)
{
    MemoryObjectDTO made;
    made.id = std::move(id);
    made.type = std::move(type);
    // Reads made.id, because the id parameter has already been moved from and its content can no
    // longer be relied on.
    made.title = "Plan " + made.id;
    made.createdAt = std::move(created);
    made.updatedAt = std::move(updated);
    if (source)
        made.metadata = JSONValue::object({{"source", JSONValue::string(*source)}});
    return made;
}

// The kind comes from comparing the created and updated texts, not the instants they name. Record
// "a" has equal texts and is a creation. Record "b" differs only by ".000" and still counts as an
// update.
TEST(ActivityFeed, CreatedAndUpdatedAreToldByTheTexts)
{
    const MemoryObjectDTO created = object("a", "2026-06-19T11:00:00Z", "2026-06-19T11:00:00Z",
                                           "code_investigation", QString("claude"));
    // The same instant written two ways is an update.
    const MemoryObjectDTO updated
        = object("b", "2026-06-19T10:00:00Z", "2026-06-19T10:00:00.000Z", "user_profile");
    const auto entries = buildEntries({created, updated}, {}, {}, 100, now);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].kind, ActivityKind::ObjectCreated);
    EXPECT_EQ(entries[0].id, "object-a-2026-06-19T11:00:00Z");
    EXPECT_EQ(entries[0].object, created);
    EXPECT_EQ(entries[0].timeLabel, "1 hour ago");
    EXPECT_EQ(entries[0].target, ActivityTarget::object("a"));
    EXPECT_EQ(entries[1].kind, ActivityKind::ObjectUpdated);
    EXPECT_EQ(entries[1].object, updated);
    EXPECT_FALSE(entries[1].relationship || entries[1].source);
}

TEST(ActivityFeed, LinksAndSourcesCarryTheirRecords)
{
    RelationshipDTO link;
    link.id = "r1";
    link.sourceObjectId = "obj_a";
    link.targetObjectId = "obj_b";
    link.type = "research_for";
    link.createdAt = "2026-06-19T09:00:00Z";
    link.targetTitle = "Roadmap";
    WorkspaceSourceActivityDTO one {"cursor-mcp", "active", QString("2026-06-19T08:00:00Z"), 1, 9,
                                    "u"};
    // An empty last-write text still gives an entry, while a missing one gives none. One link and
    // three sources therefore make three entries.
    WorkspaceSourceActivityDTO none {"codex-mcp", "idle", QString(""), 0, 0, "u"};
    WorkspaceSourceActivityDTO never {"claude-mcp", "idle", std::nullopt, 0, 0, "u"};
    const auto entries = buildEntries({}, {link}, {one, none, never}, 100, now);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].relationship, link);
    // A link's target holds two ids: its own, and that of the object it points to.
    EXPECT_EQ(entries[0].target, ActivityTarget::relationship("r1", "obj_b"));
    EXPECT_EQ(entries[1].source, one);
    EXPECT_EQ(entries[1].target, ActivityTarget::source("cursor-mcp"));
    // The id ends in a hyphen because the time text that follows the provider is empty.
    EXPECT_EQ(entries[2].id, "source-codex-mcp-");
    EXPECT_EQ(entries[2].source, none);
    EXPECT_EQ(entries[2].timeLabel, "No writes yet");
}

TEST(ActivityFeed, UnreadableTimesGoLastAndTiesGoById)
{
    RelationshipDTO link;
    link.id = "r";
    link.createdAt = "2026-06-19T10:00:00Z";
    WorkspaceSourceActivityDTO source {"p", "active", QString("2026-06-19T10:00:00Z"), 2, 2, "u"};
    // The unreadable "soon" is passed first but must come out last. The other three share 10:00,
    // so their ids decide the order: "object-o…", "rel-r", "source-p…".
    const auto entries = buildEntries(
        {object("z", "soon", "soon"), object("o", "2026-06-19T10:00:00Z", "2026-06-19T10:00:00Z")},
        {link}, {source}, 100, now);
    ASSERT_EQ(entries.size(), 4);
    EXPECT_TRUE(entries[0].id.startsWith("object-o"));
    EXPECT_EQ(entries[1].id, "rel-r");
    EXPECT_TRUE(entries[2].id.startsWith("source-p"));
    EXPECT_EQ(entries[3].id, "object-z-soon");
    EXPECT_EQ(entries[3].timeLabel, "—");
    // An unreadable time gets the distantPast key, which puts it behind the dated entries when
    // sorting newest first.
    EXPECT_EQ(entries[3].sortKey, ActivityFeed::distantPast());
}

TEST(ActivityFeed, OnlyTheNewestMaxEntriesRemain)
{
    QList<MemoryObjectDTO> objects;
    for (int minute = 0; minute < 10; ++minute) {
        // The minute is padded to two digits, so 7 gives "10:07". Without the padding the text
        // would not be a valid ISO time.
        const QString at = QStringLiteral("2026-06-19T10:%1:00Z").arg(minute, 2, 10, QChar('0'));
        objects.append(object(QString::number(minute), at, at));
    }
    // The newest object was appended last. A cap applied before sorting would keep minutes 0 to 2;
    // applied after it, "9" comes first.
    const auto capped = buildEntries(objects, {}, {}, 3, now);
    ASSERT_EQ(capped.size(), 3);
    EXPECT_EQ(capped.first().target, ActivityTarget::object("9"));
    EXPECT_TRUE(buildEntries(objects, {}, {}, 0, now).isEmpty());
}

} // namespace activity_feed_test

// The activity feed's merge: one entry per record, newest first, ties by id, unreadable times
// last, capped.
#include "memory/collections/activity_feed.h"

#include <gtest/gtest.h>

namespace activity_feed_test {

using ActivityFeed::buildEntries;

const QDateTime now(QDate(2026, 6, 19), QTime(12, 0), Qt::UTC);

MemoryObjectDTO object(QString id, QString created, QString updated, QString type = "note",
                       std::optional<QString> source = std::nullopt)
{
    MemoryObjectDTO made;
    made.id = std::move(id);
    made.type = std::move(type);
    made.title = "Plan " + made.id;
    made.createdAt = std::move(created);
    made.updatedAt = std::move(updated);
    if (source)
        made.metadata = JSONValue::object({{"source", JSONValue::string(*source)}});
    return made;
}

TEST(ActivityFeed, CreatedAndUpdatedAreToldByTheTexts)
{
    const auto entries = buildEntries(
        {object("a", "2026-06-19T11:00:00Z", "2026-06-19T11:00:00Z", "code_investigation",
                QString("claude")),
         // The same instant written two ways is an update.
         object("b", "2026-06-19T10:00:00Z", "2026-06-19T10:00:00.000Z", "user_profile")},
        {}, {}, 100, now);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].kind, ActivityKind::ObjectCreated);
    EXPECT_EQ(entries[0].id, "object-a-2026-06-19T11:00:00Z");
    EXPECT_EQ(entries[0].title, "Claude created Plan a");
    EXPECT_EQ(entries[0].detail, "Code notes");
    EXPECT_EQ(entries[0].timeLabel, "1 hour ago");
    EXPECT_EQ(entries[0].target, ActivityTarget::object("a"));
    EXPECT_EQ(entries[1].kind, ActivityKind::ObjectUpdated);
    EXPECT_EQ(entries[1].title, "You updated Plan b") << "the person's own, as they know it";
    EXPECT_EQ(entries[1].detail, "user profile");
}

TEST(ActivityFeed, LinksReadAsWrittenAndSourcesByTheirNames)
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
    WorkspaceSourceActivityDTO none {"codex-mcp", "idle", QString(""), 0, 0, "u"};
    WorkspaceSourceActivityDTO never {"claude-mcp", "idle", std::nullopt, 0, 0, "u"};
    const auto entries = buildEntries({}, {link}, {one, none, never}, 100, now);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].title, "Linked obj_a → Roadmap");
    EXPECT_EQ(entries[0].detail, "research for");
    EXPECT_EQ(entries[0].target, ActivityTarget::relationship("r1", "obj_b"));
    EXPECT_EQ(entries[1].title, "Cursor imported 1 item");
    EXPECT_EQ(entries[1].detail, "active");
    EXPECT_EQ(entries[1].target, ActivityTarget::source("cursor-mcp"));
    EXPECT_EQ(entries[2].id, "source-codex-mcp-");
    EXPECT_EQ(entries[2].title, "Codex imported 0 items");
    EXPECT_EQ(entries[2].timeLabel, "No writes yet");
}

TEST(ActivityFeed, UnreadableTimesGoLastAndTiesGoById)
{
    RelationshipDTO link;
    link.id = "r";
    link.createdAt = "2026-06-19T10:00:00Z";
    WorkspaceSourceActivityDTO source {"p", "active", QString("2026-06-19T10:00:00Z"), 2, 2, "u"};
    const auto entries = buildEntries(
        {object("z", "soon", "soon"), object("o", "2026-06-19T10:00:00Z", "2026-06-19T10:00:00Z")},
        {link}, {source}, 100, now);
    ASSERT_EQ(entries.size(), 4);
    EXPECT_TRUE(entries[0].id.startsWith("object-o"));
    EXPECT_EQ(entries[1].id, "rel-r");
    EXPECT_TRUE(entries[2].id.startsWith("source-p"));
    EXPECT_EQ(entries[3].id, "object-z-soon");
    EXPECT_EQ(entries[3].timeLabel, "—");
    EXPECT_EQ(entries[3].sortKey, ActivityFeed::distantPast());
}

TEST(ActivityFeed, OnlyTheNewestMaxEntriesRemain)
{
    QList<MemoryObjectDTO> objects;
    for (int minute = 0; minute < 10; ++minute) {
        const QString at = QStringLiteral("2026-06-19T10:%1:00Z").arg(minute, 2, 10, QChar('0'));
        objects.append(object(QString::number(minute), at, at));
    }
    const auto capped = buildEntries(objects, {}, {}, 3, now);
    ASSERT_EQ(capped.size(), 3);
    EXPECT_EQ(capped.first().target, ActivityTarget::object("9"));
    EXPECT_TRUE(buildEntries(objects, {}, {}, 0, now).isEmpty());
}

} // namespace activity_feed_test

/*
 * Checks how board JSON becomes tasks, claims, event pages and timestamps, and which malformed
 * parts are tolerated and which refuse the whole value. Literal JSON goes through small helpers
 * into the decoder under test, and the result is compared with a row of a case table or with
 * values written in the test. Task content is read leniently, with bad fields falling back to
 * defaults, while the task row and the event page around it are strict. The tests share no mutable
 * state, so their order doesn't matter.
 */
#include "coordination/board/coordination_records.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace coordination_records_test {

namespace {

using TallowinKit::JSONValue;

// Text that doesn't parse comes back as an empty array, not as null, because array() on a document
// that holds no array returns an empty one. A typo in a literal therefore raises no error here.
QJsonValue json(const char *text)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

// Task metadata is held as a JSONValue tree, so metadata literals need this second conversion
// after json().
std::optional<JSONValue> tree(const char *text)
{
    return JSONValue::fromJson(json(text));
}

struct ContentCase
{
    // Becomes the last part of the test's name, so it must be unique within its table and use only
    // letters, digits and underscores.
    const char *name;
    const char *json;
    TaskStatus status;
    TaskPriority priority;
    qint64 reclaimCount;
    bool held;
};

class TaskContentTest : public testing::TestWithParam<ContentCase>
{
};

TEST_P(TaskContentTest, DecodesLeniently)
{
    const auto content = TaskContent::fromJson(json(GetParam().json));
    // Fatal, because the checks below dereference the content.
    ASSERT_TRUE(content);
    EXPECT_EQ(content->status, GetParam().status);
    EXPECT_EQ(content->priority, GetParam().priority);
    EXPECT_EQ(content->reclaimCount, GetParam().reclaimCount);
    EXPECT_EQ(content->isHeld, GetParam().held);
}

INSTANTIATE_TEST_SUITE_P(
    Contents, TaskContentTest,
    testing::Values(ContentCase {"only_status", R"({"status":"blocked"})", TaskStatus::Blocked,
                                 TaskPriority::Normal, 0, false},
                    ContentCase {"unknown_word", R"({"status":"parked","priority":"urgent"})",
                                 TaskStatus::Unknown, TaskPriority::Normal, 0, false},
                    ContentCase {"number_status", R"({"status":3,"priority":"high"})",
                                 TaskStatus::Unknown, TaskPriority::High, 0, false},
                    ContentCase {"hold_null", R"({"ingest_hold":null,"reclaim_count":2})",
                                 TaskStatus::Unknown, TaskPriority::Normal, 2, false},
                    ContentCase {"hold_false", R"({"ingest_hold":false,"reclaim_count":2.5})",
                                 TaskStatus::Unknown, TaskPriority::Normal, 0, true},
                    ContentCase {"hold_object",
                                 R"({"ingest_hold":{},"reclaim_count":null,"priority":"low"})",
                                 TaskStatus::Unknown, TaskPriority::Low, 0, true}),
    [](const auto &info) { return std::string(info.param.name); });

// The table above registers as "Contents/TaskContentTest", so this plain test can use the bare
// suite name without the parameterised fixture.
TEST(TaskContentTest, DefaultsAndNulls)
{
    const auto content
        = TaskContent::fromJson(json(R"({"status":"ready","details":null,"summary":5})"));
    EXPECT_EQ(content->summary, "");
    EXPECT_FALSE(content->details);
    EXPECT_FALSE(content->blockerReason);
    // Leniency covers the fields inside the object. Content that isn't an object at all gives no
    // value.
    EXPECT_FALSE(TaskContent::fromJson(QJsonValue("ready")));
}

TEST(CoordinationTaskTest, StrictAtTheTopLevel)
{
    // "a" and "b" are no dates, yet the row decodes: the row's timestamps aren't parsed at this
    // stage.
    const char *row = R"({"id":"t1","workspace_id":"w","type":"task","title":"T",
        "content":{"status":"ready"},"created_at":"a","updated_at":"b"})";
    const auto task = CoordinationTask::fromJson(json(row));
    ASSERT_TRUE(task);
    EXPECT_FALSE(task->metadata);
    // The same row without "content" is refused, although an empty content object would have been
    // enough for the lenient reader.
    EXPECT_FALSE(CoordinationTask::fromJson(json(
        R"({"id":"t1","workspace_id":"w","type":"task","title":"T","created_at":"a","updated_at":"b"})")));
    // A numeric id isn't converted to text; it refuses the row.
    EXPECT_FALSE(CoordinationTask::fromJson(json(
        R"({"id":1,"workspace_id":"w","type":"task","title":"T","content":{},"created_at":"a","updated_at":"b"})")));
}

struct ClaimCase
{
    const char *name;
    const char *metadata;
    // Brace-initialised in the order agent, lease expiry, lease seconds. An absent claim differs
    // from a claim whose fields are partly absent.
    std::optional<TaskClaim> claim;
};

class TaskClaimTest : public testing::TestWithParam<ClaimCase>
{
};

TEST_P(TaskClaimTest, ReadsTheClaim)
{
    EXPECT_EQ(TaskClaim::fromMetadata(tree(GetParam().metadata)), GetParam().claim);
}

// The same instant as the lease text in "expiry_only" below, so the two must change together.
const QDateTime noon = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

// An agent or a readable expiry is enough for a claim; seconds alone are not. A bad expiry such as
// "soon" drops that field and keeps the rest. Seconds are cut toward zero, so 899.9 gives 899 and
// -0.5 gives 0 where rounding down would give -1. A number too large for an integer, such as
// 1e300, leaves the seconds absent.
INSTANTIATE_TEST_SUITE_P(
    Claims, TaskClaimTest,
    testing::Values(
        ClaimCase {"seconds_only", R"({"claim":{"lease_seconds":30}})", std::nullopt},
        ClaimCase {"expiry_only", R"({"claim":{"lease_expires_at":"2026-03-01T12:00:00.000Z"}})",
                   TaskClaim {std::nullopt, noon, std::nullopt}},
        ClaimCase {"agent_bad_expiry",
                   R"({"claim":{"agent_id":"a","lease_expires_at":"soon","lease_seconds":899.9}})",
                   TaskClaim {QString("a"), std::nullopt, 899}},
        ClaimCase {"negative_fraction", R"({"claim":{"agent_id":"a","lease_seconds":-0.5}})",
                   TaskClaim {QString("a"), std::nullopt, 0}},
        ClaimCase {"huge_seconds", R"({"claim":{"agent_id":"a","lease_seconds":1e300}})",
                   TaskClaim {QString("a"), std::nullopt, std::nullopt}},
        ClaimCase {"claim_string", R"({"claim":"a"})", std::nullopt},
        ClaimCase {"no_claim", R"({"context":"x"})", std::nullopt},
        ClaimCase {"not_an_object", R"([1])", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

struct BlockerCase
{
    const char *name;
    const char *content;
    const char *metadata;
    std::optional<QString> text;
};

class BlockerTextTest : public testing::TestWithParam<BlockerCase>
{
};

TEST_P(BlockerTextTest, FirstNonEmptyText)
{
    CoordinationTask task;
    task.content = *TaskContent::fromJson(json(GetParam().content));
    // An empty text leaves the metadata unset, where parsing it would have set an empty array.
    if (*GetParam().metadata)
        task.metadata = tree(GetParam().metadata);
    EXPECT_EQ(task.blockerText(), GetParam().text);
}

// The order is blocker_reason, then details.blocked_on, then the metadata's context. Only
// emptiness moves on to the next source: a single space is returned untrimmed. With an empty
// reason and both "API" and "ctx" present, "API" wins. A context that isn't a string counts as no
// text.
INSTANTIATE_TEST_SUITE_P(
    Texts, BlockerTextTest,
    testing::Values(BlockerCase {"reason_of_one_space", R"({"blocker_reason":" "})", "", " "},
                    BlockerCase {"empty_reason_falls_to_details",
                                 R"({"blocker_reason":"","details":{"blocked_on":"API"}})",
                                 R"({"context":"ctx"})", "API"},
                    BlockerCase {"then_context", R"({"details":{"blocked_on":""}})",
                                 R"({"context":"ctx"})", "ctx"},
                    BlockerCase {"nothing", R"({})", R"({"context":3})", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TaskStatusTest, RawValuesAndLabels)
{
    EXPECT_EQ(allTaskStatuses().size(), 8);
    EXPECT_EQ(taskStatusLabel(TaskStatus::Cancelled), "Cancelled");
    EXPECT_EQ(taskStatusLabel(TaskStatus::Unknown), "Unknown");
    EXPECT_EQ(taskStatusFromRawValue("running"), TaskStatus::Running);
    // Matching is case-sensitive, and a miss gives no value here; turning it into Unknown is left
    // to the content reader.
    EXPECT_FALSE(taskStatusFromRawValue("Running"));
}

struct TimestampCase
{
    const char *name;
    QString text;
    // Whether parseFixedTimestamp alone accepts the text. False with an instant set means that
    // parseTimestamp had to fall back.
    bool fastPath;
    std::optional<QDateTime> instant;
};

class TimestampTest : public testing::TestWithParam<TimestampCase>
{
};

TEST_P(TimestampTest, FastPathThenFallbacks)
{
    EXPECT_EQ(parseFixedTimestamp(GetParam().text).has_value(), GetParam().fastPath);
    EXPECT_EQ(parseTimestamp(GetParam().text), GetParam().instant);
}

const QDateTime leapDay2024 = QDateTime(QDate(2024, 2, 29), QTime(10, 20, 30, 456), Qt::UTC);

// The fast path takes just the 24-character form with three fraction digits and a capital Z. It
// checks the calendar itself: 2000 is a leap year as a multiple of 400, while 2100 is not. Other
// fraction lengths and a +00:00 offset reach the same instant by the fallback. In the 23-character
// text ".45" means 450 ms, hence 6 ms less than 456. A day that doesn't exist, hour 24 and a small
// z are refused by both paths.
INSTANTIATE_TEST_SUITE_P(
    Texts, TimestampTest,
    testing::Values(
        TimestampCase {"server_form", "2024-02-29T10:20:30.456Z", true, leapDay2024},
        TimestampCase {"leap_2000", "2000-02-29T00:00:00.000Z", true,
                       QDateTime(QDate(2000, 2, 29), QTime(0, 0), Qt::UTC)},
        TimestampCase {"not_leap_2100", "2100-02-29T00:00:00.000Z", false, std::nullopt},
        TimestampCase {"not_leap_2023", "2023-02-29T00:00:00.000Z", false, std::nullopt},
        TimestampCase {"zero_offset", "2024-02-29T10:20:30.456+00:00", false, leapDay2024},
        TimestampCase {"six_digits", "2024-02-29T10:20:30.456000Z", false, leapDay2024},
        TimestampCase {"no_fraction", "2024-02-29T10:20:30Z", false,
                       QDateTime(QDate(2024, 2, 29), QTime(10, 20, 30), Qt::UTC)},
        TimestampCase {"lower_z", "2024-02-29T10:20:30.456z", false, std::nullopt},
        TimestampCase {"twenty_three_bytes", "2024-02-29T10:20:30.45Z", false,
                       leapDay2024.addMSecs(-6)},
        TimestampCase {"hour_24", "2024-02-29T24:00:00.000Z", false, std::nullopt},
        TimestampCase {"empty", "", false, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BoardEventPageTest, EveryEventNamesItsWorkspaceAndActor)
{
    const QJsonObject event {{"id", "e1"},  {"workspace_id", "w"}, {"topic", "t"},
                             {"type", "m"}, {"actor_id", "a"},     {"source", "manual"},
                             {"seq", 7},    {"created_at", "c"}};
    const auto page = BoardEventPage::fromJson(
        QJsonObject {{"events", QJsonArray {event}}, {"next_cursor", 7}});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->page.events.size(), 1);
    // The older-page fields may be left out without refusing the page, unlike next_cursor, which
    // is required below.
    EXPECT_FALSE(page->page.oldest_cursor);
    EXPECT_FALSE(page->page.has_older);
    EXPECT_FALSE(BoardEventPage::fromJson(QJsonObject {{"events", QJsonArray {event}}}));

    // One incomplete event refuses the whole page, even though a valid event comes before it.
    for (const char *key : {"workspace_id", "actor_id"}) {
        QJsonObject partial = event;
        partial.remove(key);
        EXPECT_FALSE(BoardEventPage::fromJson(
            QJsonObject {{"events", QJsonArray {event, partial}}, {"next_cursor", 7}}))
            << key;
    }
}

} // namespace

} // namespace coordination_records_test

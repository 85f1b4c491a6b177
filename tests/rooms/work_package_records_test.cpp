// The rooms' wire records: required, optional and lenient members, one bad link failing a whole
// detail, and the program tree of rooms and child boards.
#include "coordination/board/work_package_records.h"
#include "coordination/board/work_package_summary.h"
#include "rooms/work_package_programs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace work_package_records_test {

namespace {

// Gives the decoders an object or a list. Any other text, including one that does not parse, comes
// out as an empty list, because array() is empty for a document that holds none. A typo in a
// test's JSON therefore reaches the decoder as a list and is not reported here.
QJsonValue json(const QByteArray &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text);
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

// A summary with the required members and `extra` spliced in.
std::optional<WorkPackageSummaryDTO> summary(const QByteArray &extra, bool withStatus = true)
{
    // The object is left open so that members can be added; the closing brace comes with the final
    // call.
    QByteArray text
        = R"({"id": "wp_1", "objective": "Ship it", "created_at": "c", "updated_at": "u")";
    // The default status is added only if the extra text has no status of its own, as a key given
    // twice would leave the result to the parser's choice. This is a plain text search, so a
    // "status" key nested deeper inside the extra text would also suppress the default.
    if (withStatus && !extra.contains("\"status\""))
        text += R"(, "status": "active")";
    if (!extra.isEmpty())
        text += ", " + extra;
    return WorkPackageSummaryDTO::fromJson(json(text + "}"));
}

struct SummaryCase
{
    const char *name;
    QByteArray extra;
    bool decodes;
    // Runs only on a decoded summary. Rows that expect a failure leave it empty, and calling an
    // empty std::function throws, which is why the test looks at it before the call.
    std::function<void(const WorkPackageSummaryDTO &)> check = {};
};

class SummaryDecoding : public testing::TestWithParam<SummaryCase>
{
};

TEST_P(SummaryDecoding, FollowsTheRequiredOptionalAndLenientRules)
{
    const std::optional<WorkPackageSummaryDTO> room = summary(GetParam().extra);
    // Checked in both directions: a row marked as failing must give no summary, and one marked as
    // decoding must give one.
    ASSERT_EQ(room.has_value(), GetParam().decodes);
    if (room && GetParam().check)
        GetParam().check(*room);
}

// The rows mark where leniency ends. A mistyped status, name, lifecycle or evidence count fails
// the whole summary, and so does a repo without its url. An unknown status word decodes as
// Unknown, a mistyped rollup counts as zeros, and a null lifecycle or rollup is the same as none.
INSTANTIATE_TEST_SUITE_P(
    Table, SummaryDecoding,
    testing::Values(
        SummaryCase {"CapitalisedStatusIsUnknown", R"("status": "Active")", true,
                     [](const auto &r) { EXPECT_EQ(r.status, WPStatus::Unknown); }},
        SummaryCase {"ClosedIsUnknown", R"("status": "closed")", true,
                     [](const auto &r) { EXPECT_EQ(r.status, WPStatus::Unknown); }},
        SummaryCase {"EmptyStatusIsUnknown", R"("status": "")", true,
                     [](const auto &r) { EXPECT_EQ(r.status, WPStatus::Unknown); }},
        SummaryCase {"ShippedIsClosed", R"("status": "shipped")", true,
                     [](const auto &r) { EXPECT_TRUE(r.isClosed()); }},
        SummaryCase {"NumericStatusFails", R"("status": 3)", false},
        SummaryCase {"EmptyLifecycleIsCustom", R"("lifecycle": {})", true,
                     [](const auto &r) {
                         // An empty object is not the same as no lifecycle: it gives one named
                         // "custom" with no phases. The parentheses keep the macro from splitting
                         // the braced value at its comma.
                         EXPECT_EQ(r.lifecycle, (WPLifecycle {QStringLiteral("custom"), {}}));
                     }},
        SummaryCase {"MixedPhasesAreNone", R"("lifecycle": {"phases": ["plan", 2]})", true,
                     [](const auto &r) { EXPECT_TRUE(r.lifecycle->phases.isEmpty()); }},
        SummaryCase {"TextLifecycleFails", R"("lifecycle": "plan")", false},
        SummaryCase {"NullLifecycleIsAbsent", R"("lifecycle": null)", true,
                     [](const auto &r) { EXPECT_FALSE(r.lifecycle); }},
        SummaryCase {"TextRollupIsAllZero", R"("tasks": "x")", true,
                     [](const auto &r) { EXPECT_EQ(r.tasks, WPTaskRollup {}); }},
        SummaryCase {"ListRollupIsAllZero", R"("tasks": [1])", true,
                     [](const auto &r) { EXPECT_EQ(r.tasks, WPTaskRollup {}); }},
        SummaryCase {"MistypedCountIsZero", R"("tasks": {"total": "7", "done": 2})", true,
                     [](const auto &r) {
                         // The text "7" is not converted, so the total is 0, and the bad total
                         // leaves its neighbour alone: done is still 2.
                         EXPECT_EQ(r.tasks->total, 0);
                         EXPECT_EQ(r.tasks->done, 2);
                     }},
        SummaryCase {"NullRollupIsAbsent", R"("tasks": null)", true,
                     [](const auto &r) { EXPECT_FALSE(r.tasks); }},
        SummaryCase {"RepoWithoutUrlFails", R"("repo": {})", false},
        SummaryCase {"RepoWithUrlHasNoBranch", R"("repo": {"url": "u"})", true,
                     [](const auto &r) {
                         EXPECT_EQ(r.repo, (WPRepo {"u", std::nullopt}));
                     }},
        SummaryCase {"FractionalEvidenceFails", R"("evidence": {"a": 1.5})", false},
        SummaryCase {"WholeEvidenceIsKept", R"("evidence": {"a": 2})", true,
                     [](const auto &r) { EXPECT_EQ(r.evidence->value("a"), 2); }},
        SummaryCase {"EmptyParentAndArchiveAreKept", R"("parent_id": "", "archived_at": "")", true,
                     [](const auto &r) {
                         // Tells a present empty text from an absent one. An optional holding ""
                         // equals QString(), since Qt treats null and empty texts as equal, but an
                         // empty optional does not.
                         EXPECT_EQ(r.parentId, QString());
                         EXPECT_EQ(r.archivedAt, QString());
                     }},
        SummaryCase {"NumericNameFails", R"("name": 4)", false}),
    [](const testing::TestParamInfo<SummaryCase> &info) { return std::string(info.param.name); });

TEST(SummaryDecoding, AMissingStatusOrTimestampFails)
{
    // Passing false is the one way to get a summary without a status from the helper, which
    // otherwise adds "active".
    EXPECT_FALSE(summary({}, false));
    // Written out in full because the helper puts in both timestamps; here updated_at is missing
    // and all else is present.
    EXPECT_FALSE(WorkPackageSummaryDTO::fromJson(
        json(R"({"id": "x", "objective": "o", "status": "active", "created_at": "c"})")));
}

// Puts raw JSON in as the task of an otherwise complete link, so a failed decode can be laid to
// the task alone.
QJsonValue linkWithTask(const QByteArray &task)
{
    return json(R"({"edge_id": "e", "edge_type": "contains", "created_at": "c",
                    "target": {"id": "t", "title": "T", "kind": "task", "type": "task", "task": )"
                + task + "}}");
}

TEST(TaskStateDecoding, EveryMemberIsLenientButTheValueMustBeAnObject)
{
    const auto empty = WorkPackageLinkDTO::fromJson(linkWithTask("{}"));
    ASSERT_TRUE(empty);
    // An empty object gives a task state that is present and has its default values; an absent one
    // would not compare equal.
    EXPECT_EQ(empty->target.task, WPTaskState {});
    const auto mistyped
        = WorkPackageLinkDTO::fromJson(linkWithTask(R"({"status": 5, "held": "yes"})"));
    ASSERT_TRUE(mistyped);
    // Two mistyped members, 5 for the status and "yes" for held, fall back to an empty text and
    // false, and the link still decodes. A mistyped task as a whole, checked next, fails the link.
    EXPECT_EQ(mistyped->target.task->status, QString());
    EXPECT_FALSE(mistyped->target.task->held);
    EXPECT_FALSE(WorkPackageLinkDTO::fromJson(linkWithTask(R"("x")")));
    // The bad link is turned back into text and spliced into a detail, so the detail decoder meets
    // the very link that has just failed alone.
    const QJsonValue detail
        = json(R"({"work_package": {"id": "wp"}, "links": [)"
               + QJsonDocument(linkWithTask(R"("x")").toObject()).toJson() + "]}");
    EXPECT_FALSE(WorkPackageDetailDTO::fromJson(detail)) << "one bad link fails the detail";
}

struct SourceCase
{
    const char *name;
    QByteArray source;
    // Empty when the source is to be left out of a card that itself still decodes.
    std::optional<WPIngestSource> expected;
};

class IngestSourceDecoding : public testing::TestWithParam<SourceCase>
{
};

TEST_P(IngestSourceDecoding, NamesItsSenderOrIsLeftOut)
{
    const auto link = WorkPackageLinkDTO::fromJson(
        linkWithTask(R"({"status": "ready", "ingest_source": )" + GetParam().source + "}"));
    ASSERT_TRUE(link) << "a bad source never fails the card";
    EXPECT_EQ(link->target.task->ingestSource, GetParam().expected);
}

// A source is kept when it has a name and the id of a webhook or an inbox. A name alone or an id
// alone is not enough, while the url may be missing. The expected values are positional: webhook
// id, inbox id, name, url.
INSTANTIATE_TEST_SUITE_P(
    Table, IngestSourceDecoding,
    testing::Values(SourceCase {"NameWithoutSender", R"({"name": "Sentry"})", std::nullopt},
                    SourceCase {"SenderWithoutName", R"({"webhook_id": "wh_1"})", std::nullopt},
                    SourceCase {"InboxAndName", R"({"inbox_id": "in_1", "name": "Support"})",
                                WPIngestSource {std::nullopt, "in_1", "Support", std::nullopt}},
                    SourceCase {"WebhookWithUrl",
                                R"({"webhook_id": "wh_1", "name": "Sentry", "url": "https://s"})",
                                WPIngestSource {"wh_1", std::nullopt, "Sentry", "https://s"}},
                    SourceCase {"NotAnObject", R"("Sentry")", std::nullopt}),
    [](const testing::TestParamInfo<SourceCase> &info) { return std::string(info.param.name); });

TEST(ArchiveResultDecoding, FailuresAreTheResultsNotOk)
{
    const auto result = ArchiveBulkResultDTO::fromJson(json(
        R"({"results": [{"id": "a", "ok": true}, {"id": "b", "ok": false, "reason": "fact_key_conflict"}],
            "total": 2, "changed": 1})"));
    ASSERT_TRUE(result);
    // One of the two results has "ok": false, so one failure is expected, and it must bring its
    // reason along.
    ASSERT_EQ(result->failures().size(), 1);
    EXPECT_EQ(result->failures().first().reason, QString("fact_key_conflict"));
    EXPECT_FALSE(ArchiveBulkResultDTO::fromJson(json(R"({"results": []})"))) << "total is required";
}

// A summary built directly, with nothing decoded. Members not named keep their defaults, and
// leaving out the parent makes the room a root.
WorkPackageSummaryDTO room(const QString &id, std::optional<QString> parent = std::nullopt,
                           const QString &createdAt = "2026-01-01T00:00:00Z")
{
    return {.id = id, .createdAt = createdAt, .parentId = std::move(parent)};
}

// Writes each program as "root:milestone,milestone" so that the order of roots and of milestones
// can be compared in one go. The colon stays when there are no milestones, as in "C:".
QStringList shape(const QList<WPProgram> &programs)
{
    QStringList lines;
    for (const WPProgram &program : programs) {
        QStringList milestones;
        for (const WorkPackageSummaryDTO &m : program.milestones)
            milestones << m.id;
        lines << program.root.id + ":" + milestones.join(",");
    }
    return lines;
}

TEST(ProgramBuild, NestsOneLevelAndKeepsDanglingAndSelfParentsAsRoots)
{
    // B goes under A. C names B, which is itself a child, so C becomes a root and not a second
    // level. X is not in the list and E names itself, so D and E are roots too. Each of the five
    // rooms appears exactly once.
    const QList<WorkPackageSummaryDTO> rooms {room("A"), room("B", "A"), room("C", "B"),
                                              room("D", "X"), room("E", "E")};
    EXPECT_EQ(shape(WPProgram::build(rooms)), (QStringList {"A:B", "C:", "D:", "E:"}));
}

TEST(ProgramBuild, OrdersMilestonesByCreationTextThenId)
{
    // The milestones come in as m2, m1, m0, the reverse of the expected order, so a build that did
    // not sort would fail. m1 and m2 have the same time, which leaves the id to decide between
    // them.
    const QList<WorkPackageSummaryDTO> rooms {
        room("root"), room("m2", "root", "2026-01-01T00:00:05Z"),
        room("m1", "root", "2026-01-01T00:00:05Z"), room("m0", "root", "2026-01-01T00:00:05.5Z")};
    // The decimal point sorts before "Z": the fractional form comes first.
    EXPECT_EQ(shape(WPProgram::build(rooms)), (QStringList {"root:m0,m1,m2"}));
}

// A room id given twice makes two programs, and the milestone is listed under both instead of
// under the first one found.
TEST(ProgramBuild, TwoRootsSharingAnIdBothGetEveryMilestone)
{
    const QList<WorkPackageSummaryDTO> rooms {room("R"), room("R"), room("m", "R")};
    EXPECT_EQ(shape(WPProgram::build(rooms)), (QStringList {"R:m", "R:m"}));
}

} // namespace

} // namespace work_package_records_test

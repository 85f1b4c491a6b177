/*
 * Checks how task states, work package links and whole details are read from JSON, and where the
 * leniency ends. The tables hold raw JSON text, which json() turns into the QJsonValue that the
 * fromJson under test takes. A task state falls back to defaults member by member, while a link or
 * detail gives no value at all once a required member is missing. The flag table skips JSON and
 * sets the status directly.
 */
#include "tallowin_kit/work_package.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace work_package_test {

using namespace TallowinKit;

namespace {
// Text that does not parse comes back as an empty array, because QJsonDocument::array() gives one
// for a null document. A mistyped row therefore reaches fromJson as a non-object, not as null.
QJsonValue json(const QByteArray &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text);
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}
} // namespace

struct TaskStateCase
{
    // Ends up in the test's name through the lambda below the table, so it must be unique there
    // and hold only letters, digits and underscores.
    const char *name;
    QByteArray json;
    WPTaskState expected;
};

class TaskStateReading : public ::testing::TestWithParam<TaskStateCase>
{
};

TEST_P(TaskStateReading, FillsDefaultsForMissingNullOrMistypedMembers)
{
    const auto state = WPTaskState::fromJson(json(GetParam().json));
    ASSERT_TRUE(state);
    EXPECT_EQ(*state, GetParam().expected);
}

// Nothing is converted: the text "2" and the fraction 1.5 both leave reclaim_count at its default,
// as null does. A bad member spoils only itself, so StepAsText loses its step but still reads the
// status "ready".
INSTANTIATE_TEST_SUITE_P(
    Tables, TaskStateReading,
    ::testing::Values(TaskStateCase {"Empty", "{}", {}},
                      TaskStateCase {"Full",
                                     R"({"status":"running","agent_id":"codex","blocker_reason":"r",
                           "reclaim_count":2,"due_date":"2026-01-02","step":3})",
                                     {"running", "codex", "r", 2, "2026-01-02", 3}},
                      TaskStateCase {"ReclaimCountAsText", R"({"reclaim_count":"2"})", {}},
                      TaskStateCase {"ReclaimCountWithFraction", R"({"reclaim_count":1.5})", {}},
                      TaskStateCase {"StatusAsNumber", R"({"status":7})", {}},
                      TaskStateCase {"NullsEverywhere",
                                     R"({"status":null,"agent_id":null,"blocker_reason":null,
                           "reclaim_count":null,"due_date":null,"step":null})",
                                     {}},
                      TaskStateCase {"StepAsText", R"({"status":"ready","step":"2"})", {"ready"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TaskState, FailsOnlyWhenNotAnObject)
{
    // Built without json(), which can only give objects and arrays. Compare the "{}" row above,
    // which does give a state, full of defaults.
    EXPECT_FALSE(WPTaskState::fromJson(QJsonValue(QStringLiteral("running"))));
    EXPECT_FALSE(WPTaskState::fromJson(QJsonValue()));
}

struct FlagCase
{
    const char *name;
    QString status;
    bool active;
    bool done;
};

class TaskStateFlags : public ::testing::TestWithParam<FlagCase>
{
};

TEST_P(TaskStateFlags, CompareTheStatusExactly)
{
    WPTaskState state;
    state.status = GetParam().status;
    EXPECT_EQ(state.isActive(), GetParam().active);
    EXPECT_EQ(state.isDone(), GetParam().done);
}

INSTANTIATE_TEST_SUITE_P(Tables, TaskStateFlags,
                         ::testing::Values(FlagCase {"Running", "running", true, false},
                                           FlagCase {"Claimed", "claimed", true, false},
                                           FlagCase {"CapitalRunning", "Running", false, false},
                                           FlagCase {"CapitalClaimed", "Claimed", false, false},
                                           FlagCase {"Completed", "completed", false, true},
                                           FlagCase {"CapitalCompleted", "Completed", false, false},
                                           FlagCase {"Ready", "ready", false, false}),
                         [](const auto &info) { return std::string(info.param.name); });

struct DetailCase
{
    const char *name;
    QByteArray json;
    bool ok;
};

class DetailReading : public ::testing::TestWithParam<DetailCase>
{
};

TEST_P(DetailReading, FailsOnlyWhereTheRecordsSay)
{
    EXPECT_EQ(WorkPackageDetailDTO::fromJson(json(GetParam().json)).has_value(), GetParam().ok);
}

// work_package may be absent or null, but one that is present must be valid. links is required,
// and null does not stand for an empty list. One bad link fails the whole detail: in
// TargetWithoutId the link e1 is complete, yet e2's target has no id, so nothing is returned.
INSTANTIATE_TEST_SUITE_P(
    Tables, DetailReading,
    ::testing::Values(
        DetailCase {"NoWorkPackage", R"({"links":[]})", true},
        DetailCase {"NullWorkPackage", R"({"work_package":null,"links":[]})", true},
        DetailCase {"InvalidWorkPackage", R"({"work_package":{"title":"x"},"links":[]})", false},
        DetailCase {"NoLinks", R"({"work_package":{"id":"obj_1"}})", false},
        DetailCase {"NullLinks", R"({"links":null})", false},
        DetailCase {"TargetWithoutId",
                    R"({"links":[{"edge_id":"e1","target":{"id":"t"}},
                                 {"edge_id":"e2","target":{"title":"x"}}]})",
                    false},
        DetailCase {"LinkWithoutEdgeId", R"({"links":[{"target":{"id":"t"}}]})", false},
        DetailCase {"LinkWithoutTarget", R"({"links":[{"edge_id":"e1"}]})", false},
        DetailCase {"MinimalLink", R"({"links":[{"edge_id":"e1","target":{"id":"t"}}]})", true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(WorkPackageLink, ReadsLenientMembersAsTheirDefaults)
{
    const auto link = WorkPackageLinkDTO::fromJson(
        json(R"({"edge_id":"e1","metadata":null,"target":{"id":"t1","task":"running"}})"));
    ASSERT_TRUE(link);
    // Missing texts read as empty and null metadata as no value. The task is text where an object
    // belongs; it is left at its default and does not fail the link.
    EXPECT_EQ(*link, (WorkPackageLinkDTO {"e1", "", std::nullopt, {"t1", "", "", "", {}}, ""}));
    // The link is identified by its edge, not by its target "t1".
    EXPECT_EQ(link->id(), "e1");

    const auto full = WorkPackageLinkDTO::fromJson(
        json(R"({"edge_id":"e2","edge_type":"contains","metadata":{"task_id":"t2"},
                 "created_at":"2026-01-02T00:00:00.000Z",
                 "target":{"id":"t2","title":"Fix","kind":"task","type":"task",
                           "task":{"status":"ready"}}})"));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->edge_type, "contains");
    EXPECT_EQ(full->metadata, JSONValue::object({{"task_id", JSONValue::string("t2")}}));
    EXPECT_EQ(full->target.task, (WPTaskState {"ready"}));
    EXPECT_EQ(full->created_at, "2026-01-02T00:00:00.000Z");
}

} // namespace work_package_test

/*
 * Checks how applyPresenceGrace treats agents that were reported last time but are missing now.
 * Each case gives the earlier and current sets, the known absence times and the ids shut down on
 * purpose. The function returns the ids that still count as present together with the absence
 * times to carry into the next call, and the test compares both.
 */
#include "realtime/presence_grace.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace presence_grace_test {

namespace {

// A fixed instant passed in as the current time, so that ages such as 74 and 75 seconds are exact.
const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

struct GraceCase
{
    const char *name;
    QSet<QString> lastReported;
    QSet<QString> current;
    QHash<QString, QDateTime> absentSince;
    QSet<QString> intentionalOffline;
    QSet<QString> expectedEffective;
    // Compared in full, so an entry that should have been cleared fails the case just as a missing
    // one does.
    QHash<QString, QDateTime> expectedAbsentSince;
};

class PresenceGraceTest : public testing::TestWithParam<GraceCase>
{
};

TEST_P(PresenceGraceTest, KeepsMissingAgentsWithinGrace)
{
    const GraceCase &c = GetParam();
    const PresenceGraceResult result
        = applyPresenceGrace(c.lastReported, c.current, c.absentSince, c.intentionalOffline, now);
    EXPECT_EQ(result.effective, c.expectedEffective);
    EXPECT_EQ(result.absentSince, c.expectedAbsentSince);
}

const QString claude = QStringLiteral("claude");
const QString claudeMcp = QStringLiteral("claude-mcp");
const QString codex = QStringLiteral("codex");

// The grace ends at exactly 75 seconds: after 74 the agent stays and keeps its first absence time,
// after 75 it leaves both results. A purposeful shutdown is matched through the canonical id, so
// claude drops claude-mcp after one second. Absence times are looked up by the id as reported, so
// the 300 second old claude entry does not count against claude-mcp, which starts afresh at now.
INSTANTIATE_TEST_SUITE_P(
    Cases, PresenceGraceTest,
    testing::Values(
        GraceCase {"FirstMissStaysFromNow", {claude}, {}, {}, {}, {claude}, {{claude, now}}},
        GraceCase {"MissedFor74sStays",
                   {claude},
                   {},
                   {{claude, now.addSecs(-74)}},
                   {},
                   {claude},
                   {{claude, now.addSecs(-74)}}},
        GraceCase {
            "MissedForExactly75sIsDropped", {claude}, {}, {{claude, now.addSecs(-75)}}, {}, {}, {}},
        GraceCase {"ShutDownOnPurposeDropsAtOnceThroughCanonicalId",
                   {claudeMcp},
                   {},
                   {{claudeMcp, now.addSecs(-1)}},
                   {claude},
                   {},
                   {}},
        GraceCase {"BackAgainPassesWithoutEntry",
                   {claude},
                   {claude},
                   {{claude, now.addSecs(-10)}},
                   {},
                   {claude},
                   {}},
        GraceCase {"NewAgentPassesWithoutEntry", {}, {codex}, {}, {}, {codex}, {}},
        GraceCase {"AbsenceIsKeyedByTheIdAsReported",
                   {claudeMcp},
                   {},
                   {{claude, now.addSecs(-300)}},
                   {},
                   {claudeMcp},
                   {{claudeMcp, now}}}),
    [](const testing::TestParamInfo<GraceCase> &info) { return info.param.name; });

} // namespace

} // namespace presence_grace_test

// The lane-rule store over real files in the test's own data folder, on a manual clock: what a
// file reads as, what each edit writes, the delayed save of run counts, and the unreadable file
// kept aside.
#include "rooms/supervision/room_rules_store.h"

#include "foundation/app_paths.h"
#include "manual_clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace room_rules_store_test {

namespace {

using namespace std::chrono_literals;
using RoomBoardRules::RoomRule;
using RoomBoardRules::RuleMoment;
using TestSupport::ManualClock;

// Rules from here differ only in id, moment and lane, so whole rules can be compared. Enabled and
// runCount keep their defaults, on and zero, and several tests count on that.
RoomRule rule(const QString &id, RuleMoment moment = RuleMoment::OnEnterLane,
              const QString &lane = "progress")
{
    return RoomRule {
        .id = id,
        .moment = moment,
        .lane = lane,
        .action = {.verb = RoomBoardRules::RuleAction::Verb::PostInChat, .text = "Card landed"},
        .durationSeconds = 600,
        .createdAt = "2026-03-01T09:00:00Z"};
}

// Goes through the real toJson, so hand-built files keep the form the store reads when a rule's
// fields change.
QJsonObject ruleJson(const QString &id)
{
    return RoomBoardRules::toJson(rule(id));
}

// Holds no store: each test builds its own, so a file can be put in place first and a second store
// can read what the first one wrote.
class RoomRulesStoreTest : public ::testing::Test
{
protected:
    QString path() const { return RoomRulesStore::defaultPath(); }
    void writeFile(const QByteArray &bytes)
    {
        // The folder may not exist yet, since no store has written, and opening a file does not
        // create its folder.
        QDir().mkpath(QFileInfo(path()).absolutePath());
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    void writeFile(const QJsonObject &root) { writeFile(QJsonDocument(root).toJson()); }
    // A missing file and an empty one both read as empty bytes, so tests that care about the
    // difference ask whether the file exists.
    QByteArray fileBytes() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    qint64 storedRunCount(const QString &scope, int index = 0) const
    {
        const QJsonObject root = QJsonDocument::fromJson(fileBytes()).object();
        // Gives -1 when the file, scope, rule or number is missing, so a stored count of 0 cannot
        // be confused with nothing having been saved.
        return root["rulesByScope"][scope][index]["runCount"].toInteger(-1);
    }
    QStringList backups() const
    {
        return QDir(QFileInfo(path()).absolutePath())
            .entryList({"board-rules.json.bak-*"}, QDir::Files);
    }

    ManualClock clock {QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC)};
};

TEST_F(RoomRulesStoreTest, ReadsNothingForMissingOrEmptyScopes)
{
    RoomRulesStore store(path(), clock, clock);
    store.append(rule("a"), "board-1");
    // A null string and an empty one both mean no scope, and neither falls back to the rules of
    // board-1.
    EXPECT_TRUE(store.rules(QString()).isEmpty());
    EXPECT_TRUE(store.rules("").isEmpty());
    EXPECT_TRUE(store.rules("board-2").isEmpty());
    EXPECT_EQ(store.rules("board-1"), QList<RoomRule> {rule("a")});
}

TEST_F(RoomRulesStoreTest, AppendWithoutScopeChangesAndWritesNothing)
{
    RoomRulesStore store(path(), clock, clock);
    store.append(rule("a"), "");
    EXPECT_TRUE(store.rulesByScope().isEmpty());
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(RoomRulesStoreTest, WritesCompactSortedOwnerOnlyAndRemovesTheFileWithTheLastRule)
{
    RoomRulesStore store(path(), clock, clock);
    RoomRule withFilter = rule("b");
    // Only this rule has a filter. Counting the key once in the file below shows that a rule
    // without one leaves the key out instead of writing a null.
    withFilter.filter
        = RoomBoardRules::RuleFilter {RoomBoardRules::RuleFilter::Kind::TitleContains, "spec"};
    // z-board goes in first, so finding a-board ahead of it in the file must come from sorting and
    // not from the order of the edits.
    store.append(rule("a"), "z-board");
    store.append(withFilter, "a-board");

    const QByteArray bytes = fileBytes();
    EXPECT_FALSE(bytes.contains('\n'));
    // Qt reports the owner's rights under both the Owner and the User flags when the current user
    // owns the file, so both pairs are expected. Group and others get nothing.
    EXPECT_EQ(QFileInfo(path()).permissions(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                  | QFileDevice::WriteUser);
    // Sorted at every level: the scopes, the rule's keys and the action's.
    EXPECT_TRUE(bytes.startsWith(R"({"rulesByScope":{"a-board":[{"action":{"lane":"","text")"));
    EXPECT_LT(bytes.indexOf("\"a-board\""), bytes.indexOf("\"z-board\""));
    EXPECT_TRUE(bytes.endsWith(R"(]},"schemaVersion":1})"));
    EXPECT_EQ(bytes.count("\"filter\""), 1);

    // Taking a scope's last rule removes the scope as well; taking the last scope's last rule
    // removes the file, so no empty file stays behind.
    store.remove("b", "a-board");
    EXPECT_FALSE(store.rulesByScope().contains("a-board"));
    store.remove("a", "z-board");
    EXPECT_TRUE(store.rulesByScope().isEmpty());
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(RoomRulesStoreTest, ReadsRuleByRuleSkippingABadOneAndDroppingEmptyScopes)
{
    QJsonObject bad = ruleJson("bad");
    // An unknown moment makes just this rule unreadable. The rules on either side must still load,
    // in their order.
    bad["moment"] = "onSunrise";
    QJsonObject unfiltered = ruleJson("c");
    writeFile(QJsonObject {{"schemaVersion", 1},
                           {"rulesByScope",
                            QJsonObject {{"a", QJsonArray {}},
                                         {"b", QJsonArray {ruleJson("first"), bad, unfiltered}}}}});

    RoomRulesStore store(path(), clock, clock);
    // Scope "a" held an empty array and is gone after reading, the same result as when its last
    // rule is removed.
    EXPECT_EQ(store.rulesByScope().keys(), QStringList {"b"});
    ASSERT_EQ(store.rules("b").size(), 2);
    EXPECT_EQ(store.rules("b")[0].id, "first");
    EXPECT_EQ(store.rules("b")[1].id, "c");
    EXPECT_FALSE(store.rules("b")[1].filter);
}

struct UnreadableFile
{
    const char *name;
    QByteArray bytes;
};

// The base fixture derives from the plain Test class, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class RoomRulesStoreUnreadable
    : public RoomRulesStoreTest
    , public ::testing::WithParamInterface<UnreadableFile>
{
};

TEST_P(RoomRulesStoreUnreadable, ReadsNoRulesAndKeepsTheFileAsideAtTheNextSave)
{
    writeFile(GetParam().bytes);
    RoomRulesStore store(path(), clock, clock);
    EXPECT_TRUE(store.rulesByScope().isEmpty());
    // Nothing is touched until the store writes.
    EXPECT_EQ(fileBytes(), GetParam().bytes);

    // This append is the first write, at 12:00:00, and moves the old file aside under that time.
    // The recorded run causes a second write two seconds later, which must not make another
    // backup: one file, stamped 120000.
    store.append(rule("a"), "board-1");
    store.recordRun("a", "board-1");
    clock.advance(2s);
    const QStringList aside = backups();
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(aside[0], "board-rules.json.bak-20260301T120000Z");
    QFile kept(QFileInfo(path()).absolutePath() + "/" + aside[0]);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The aside copy is the old file byte for byte, so nothing the store could not read is lost.
    EXPECT_EQ(kept.readAll(), GetParam().bytes);
    EXPECT_EQ(storedRunCount("board-1"), 1);
}

// A scope whose rule reads well, so the cases using it fail on the version alone and not on their
// contents.
const QByteArray validScopes = R"({"board-1": [)" + QJsonDocument(ruleJson("a")).toJson() + "]}";

// A wrong shape above the level of a rule makes the whole file unreadable: one scope that is not
// an array is enough. A bad rule inside a good array is merely skipped. The version must be the
// number 1, so 2 and the string "1" are both turned away.
INSTANTIATE_TEST_SUITE_P(
    Files, RoomRulesStoreUnreadable,
    ::testing::Values(
        UnreadableFile {"VersionTwo",
                        R"({"schemaVersion": 2, "rulesByScope": )" + validScopes + "}"},
        UnreadableFile {"ScopesNotAnObject", R"({"schemaVersion": 1, "rulesByScope": []})"},
        UnreadableFile {"ScopeNotAnArray", R"({"schemaVersion": 1, "rulesByScope": {"a": {}}})"},
        UnreadableFile {"VersionNotANumber",
                        R"({"schemaVersion": "1", "rulesByScope": )" + validScopes + "}"},
        UnreadableFile {"Corrupt", R"({"schemaVersion": 1, "rulesByScope": {"a": [)"},
        UnreadableFile {"NotAnObject", "[1, 2]"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RoomRulesStoreTest, EditsThatChangeNothingWriteNothing)
{
    RoomRulesStore store(path(), clock, clock);
    store.append(rule("a"), "board-1");
    // The file is removed so that its return would give away any write made by the four calls that
    // follow.
    QFile::remove(path());

    // An equal rule, a flag already set and two unknown ids: the store compares before it saves,
    // and none of these alters a rule. The real change further down brings the file back.
    store.replace(rule("a"), "board-1");
    store.setEnabled(true, "a", "board-1");
    store.replace(rule("missing"), "board-1");
    store.remove("missing", "board-1");
    EXPECT_FALSE(QFile::exists(path()));

    store.setEnabled(false, "a", "board-1");
    EXPECT_TRUE(QFile::exists(path()));
}

TEST_F(RoomRulesStoreTest, TwoRulesOfOneIdChangeOnlyTheFirstButDeleteBoth)
{
    RoomRulesStore store(path(), clock, clock);
    store.append(rule("twin"), "board-1");
    store.append(rule("other"), "board-1");
    // The list is now twin, other, twin, so the first twin is at index 0 and the second at index
    // 2.
    store.append(rule("twin"), "board-1");

    RoomRule edited = rule("twin");
    edited.action.text = "Edited";
    // Replacing, disabling and counting each stop at the first match, so all three land on index
    // 0, and the twin at index 2 still equals a fresh rule.
    store.replace(edited, "board-1");
    store.setEnabled(false, "twin", "board-1");
    store.recordRun("twin", "board-1");
    const QList<RoomRule> rules = store.rules("board-1");
    EXPECT_EQ(rules[0].action.text, "Edited");
    EXPECT_FALSE(rules[0].enabled);
    EXPECT_EQ(rules[0].runCount, 1);
    EXPECT_EQ(rules[2], rule("twin"));

    // Removal takes every rule with the id, and other is all that remains.
    store.remove("twin", "board-1");
    EXPECT_EQ(store.rules("board-1"), QList<RoomRule> {rule("other")});
}

TEST_F(RoomRulesStoreTest, RunCountsWithinASecondGiveOneWriteTwoSecondsAfterTheLast)
{
    RoomRulesStore store(path(), clock, clock);
    store.append(rule("a"), "board-1");
    // Runs are recorded at 0, 200, 400, 600 and 800 ms, and the loop ends at 1000 ms. Each run
    // restarts the two-second wait, so the save is due at 2800 ms.
    for (int i = 0; i < 5; ++i) {
        store.recordRun("a", "board-1");
        clock.advance(200ms);
    }
    EXPECT_EQ(storedRunCount("board-1"), 0);
    // 1000 plus 1799 is 2799 ms, one short of the save, so the file still holds the 0 written by
    // the append. One more millisecond writes all five runs together.
    clock.advance(1799ms);
    EXPECT_EQ(storedRunCount("board-1"), 0);
    clock.advance(1ms);
    EXPECT_EQ(storedRunCount("board-1"), 5);
    // Waits replaced by a later run are cancelled and not left asleep on the clock.
    EXPECT_EQ(clock.pendingSleepers(), 0);
}

TEST_F(RoomRulesStoreTest, AnEditBetweenRunCountsWritesAtOnceAndCancelsTheDelayedSave)
{
    RoomRulesStore store(path(), clock, clock);
    store.append(rule("a"), "board-1");
    store.recordRun("a", "board-1");
    store.recordRun("a", "board-1");
    // An edit writes the whole state, so the two unsaved runs go out with it.
    store.append(rule("b"), "board-1");
    EXPECT_EQ(storedRunCount("board-1"), 2);
    EXPECT_EQ(storedRunCount("board-1", 1), 0);

    // With the file gone, five seconds, well past the two-second delay, would bring it back if the
    // delayed save were still waiting.
    QFile::remove(path());
    clock.advance(5s);
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(RoomRulesStoreTest, ReadsBackWhatItWrote)
{
    RoomRule board = rule("done", RuleMoment::OnBoardComplete, "");
    board.action.agent = RoomBoardRules::RuleAgentRef::persona("reviewer");
    board.action.verb = RoomBoardRules::RuleAction::Verb::AskAgent;
    {
        // The inner block ends the first store before the second is built, so what the second one
        // returns can come only from the file.
        RoomRulesStore store(path(), clock, clock);
        store.append(rule("a"), "board-1");
        store.append(board, "board-1");
    }
    RoomRulesStore again(path(), clock, clock);
    EXPECT_EQ(again.rules("board-1"), (QList<RoomRule> {rule("a"), board}));
    // Checks the exact nesting of the agent in the file. Reading back alone would also pass if the
    // writer and the reader changed together, and files already saved would then no longer load.
    EXPECT_TRUE(fileBytes().contains(R"("agent":{"persona":{"_0":"reviewer"}})"));
}

} // namespace

} // namespace room_rules_store_test

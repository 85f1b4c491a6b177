// Answers kept under an idempotency key: read from the state file when their key comes, never
// whole at the start, and the file keeps what a day and the number per workspace allow.
#include "idempotent_replies.h"
#include "state_file.h"
#include "state_keeping.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>

// The file's own namespace: test programs compile several files as one unit.
namespace idempotent_replies_test {

using LocalCloud::IdempotentReplies;
using LocalCloud::KeptTable;
using LocalCloud::StateFile;
using LocalCloud::StateKeeping;

namespace {

QString statePath()
{
    return QDir(TestSupport::testHome()).filePath(QStringLiteral("replies/state.sqlite"));
}

const QDateTime start = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

IdempotentReplies::Answer answer(const QString &text)
{
    return {201, text.toUtf8(), "application/json"};
}

QByteArray write(const QString &key)
{
    return "POST /api/workspaces/ws/events\n{\"text\":\"" + key.toUtf8() + "\"}";
}

// One run of the stand-in's keeping of its answers, on the file at statePath().
struct KeepingRun
{
    explicit KeepingRun(bool afresh = false)
    {
        keeping.adopt(replies);
        StateFile::Opened opened = StateFile::open(statePath(), afresh);
        EXPECT_TRUE(opened.file) << opened.refusal.toStdString();
        keeping.keepIn(std::move(opened.file));
    }
    // A keyed write answered and saved, as a request does.
    void record(const QString &workspace, const QString &key, const QDateTime &at,
                bool acrossRuns = true)
    {
        replies->record(workspace, "user:u", key, write(key), answer(key), at, acrossRuns);
        EXPECT_FALSE(keeping.save());
    }
    // The text of the answer kept under `key`, none when there is none.
    std::optional<QString> earlier(const QString &workspace, const QString &key,
                                   const QDateTime &at)
    {
        const std::optional<IdempotentReplies::Earlier> found
            = replies->earlier(workspace, "user:u", key, write(key), at);
        EXPECT_FALSE(keeping.save());
        if (!found)
            return std::nullopt;
        EXPECT_TRUE(found->sameRequest);
        return QString::fromUtf8(found->answer.body);
    }

    std::shared_ptr<IdempotentReplies> replies = std::make_shared<IdempotentReplies>();
    StateKeeping keeping;
};

// The answers the file holds under a workspace (all of them, with none), read as the next run
// would find them; and what the start hands the area whole.
struct Held
{
    qsizetype rows = 0;
    qsizetype readAtStart = 0;
};
Held heldInFile(const QString &workspace = QString())
{
    StateFile::Opened opened = StateFile::open(statePath());
    EXPECT_TRUE(opened.file) << opened.refusal.toStdString();
    if (!opened.file)
        return {};
    Held held;
    held.readAtStart = opened.file->takeRows(IdempotentReplies::keptAs).rows().size();
    QStringList prefix {QStringLiteral("reply")};
    if (!workspace.isEmpty())
        prefix.append(workspace);
    held.rows = opened.file->kept().lock()->countUnder(IdempotentReplies::keptAs, prefix);
    return held;
}

} // namespace

TEST(IdempotentReplies, areReadFromTheFileWhenTheirKeyComesAndNotAtTheStart)
{
    {
        KeepingRun first(true);
        for (const char *key : {"a", "b", "c"})
            first.record("ws", key, start);
        first.record("ws", "hook", start, false);
        EXPECT_TRUE(first.replies->unsavedChanges().isEmpty()) << "saved, so none is held";
    }
    const Held held = heldInFile();
    EXPECT_EQ(held.rows, 3) << "the answers holding no secret";
    EXPECT_EQ(held.readAtStart, 0) << "the start reads none of them";

    KeepingRun second;
    EXPECT_EQ(second.earlier("ws", "b", start.addSecs(60)), "b");
    EXPECT_EQ(second.earlier("ws", "hook", start.addSecs(60)), std::nullopt)
        << "one holding a secret was of its run";
    const std::optional<IdempotentReplies::Earlier> other
        = second.replies->earlier("ws", "user:u", "a", "POST /other", start.addSecs(60));
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->sameRequest);
    EXPECT_EQ(second.replies->earlier("ws", "key:k", "a", write("a"), start.addSecs(60)),
              std::nullopt)
        << "another caller's";
}

struct Expiry
{
    const char *name;
    bool restarted;
    std::chrono::seconds after;
    bool answered;
};

class IdempotentReplyExpiry : public testing::TestWithParam<Expiry>
{
};

TEST_P(IdempotentReplyExpiry, isAnsweredWhileItIsRecentAndItsRowGoesAfter)
{
    const Expiry &expiry = GetParam();
    auto first = std::make_unique<KeepingRun>(true);
    first->record("ws", "k", start);
    if (expiry.restarted) {
        first.reset();
        first = std::make_unique<KeepingRun>();
    }
    const QDateTime asked = start.addSecs(expiry.after.count());
    EXPECT_EQ(first->earlier("ws", "k", asked).has_value(), expiry.answered);
    EXPECT_EQ(first->earlier("ws", "k", asked).has_value(), expiry.answered) << "asked again";
    first.reset();
    EXPECT_EQ(heldInFile().rows, expiry.answered ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, IdempotentReplyExpiry,
    testing::Values(Expiry {"ofItsRunPastTenMinutes", false, std::chrono::minutes(11), true},
                    Expiry {"ofItsRunPastADay", false, std::chrono::hours(25), false},
                    Expiry {"ofAnEarlierRunWithinTenMinutes", true, std::chrono::minutes(9), true},
                    Expiry {"ofAnEarlierRunPastTenMinutes", true, std::chrono::minutes(11), false}),
    [](const testing::TestParamInfo<Expiry> &info) { return std::string(info.param.name); });

TEST(IdempotentReplies, theFileKeepsItsNumberPerWorkspaceAndForgetsThosePastADay)
{
    constexpr qsizetype most = IdempotentReplies::keptPerWorkspace;
    {
        KeepingRun run(true);
        for (qsizetype n = 0; n < most + 5; ++n)
            run.record("ws_a", QString::number(n), start.addMSecs(n));
        for (int n = 0; n < 3; ++n)
            run.record("ws_b", QStringLiteral("b%1").arg(n), start);
        EXPECT_EQ(run.earlier("ws_a", "4", start.addSecs(1)), std::nullopt) << "the oldest go";
        EXPECT_EQ(run.earlier("ws_a", "5", start.addSecs(1)), "5");
    }
    EXPECT_EQ(heldInFile("ws_a").rows, most);
    EXPECT_EQ(heldInFile("ws_b").rows, 3) << "another workspace's are its own";

    // A day on, every answer recorded forgets some of the oldest, until none past it is left.
    const QDateTime dayOn = start.addDays(1).addSecs(1);
    const qsizetype recorded = (most + 8) / IdempotentReplies::sweptPerRecord + 1;
    {
        KeepingRun run;
        for (qsizetype n = 0; n < recorded; ++n)
            run.record("ws_b", QStringLiteral("new%1").arg(n), dayOn);
    }
    EXPECT_EQ(heldInFile("ws_a").rows, 0);
    EXPECT_EQ(heldInFile().rows, recorded);
}

TEST(IdempotentReplies, aFileRemovedWhileItRunsIsMadeAgainWithTheAnswers)
{
    auto run = std::make_unique<KeepingRun>(true);
    run->record("ws", "a", start);
    ASSERT_TRUE(QFile::remove(statePath()));
    run->record("ws", "b", start);
    EXPECT_TRUE(QFile::exists(statePath()));
    EXPECT_EQ(run->earlier("ws", "a", start), "a");
    run.reset();
    KeepingRun again;
    EXPECT_EQ(again.earlier("ws", "a", start.addSecs(60)), "a");
    EXPECT_EQ(again.earlier("ws", "b", start.addSecs(60)), "b");
}

} // namespace idempotent_replies_test

// What answers a message carried for an agent, and what the next start reads back.
#include "coordination/delivery/carried_deliveries.h"

#include <QFile>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using TallowinKit::CoordinationEvent;

const QString ws = QStringLiteral("ws_carried");

CoordinationEvent event(const QString &id, const QString &source, const QString &type,
                        const QJsonObject &payload = {{"text", "hello"}},
                        std::optional<QString> parent = std::nullopt,
                        std::optional<QString> scope = std::nullopt)
{
    CoordinationEvent e;
    e.id = id;
    e.topic = QStringLiteral("agent.message");
    e.type = type;
    e.source = source;
    e.payload = TallowinKit::JSONValue::fromJson(payload);
    e.parent_id = std::move(parent);
    e.subject_object_id = std::move(scope);
    e.created_at = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    return e;
}

CoordinationEvent ask(const QString &id, std::optional<QString> scope = std::nullopt)
{
    return event(id, QStringLiteral("manual"), QStringLiteral("human.message"),
                 {{"text", "@ana go"}}, std::nullopt, std::move(scope));
}

QStringList carriedIds(const CarriedDeliveries &carried, const QString &agent)
{
    QStringList ids;
    for (const CoordinationEvent &e : carried.byAgent().value(agent))
        ids << e.id;
    return ids;
}

struct AnswerCase
{
    const char *name;
    CoordinationEvent seen;
    QStringList leftForAna; // of ask1 (no scope), ask2 (no scope), ask3 (room)
};

void PrintTo(const AnswerCase &row, std::ostream *out)
{
    *out << row.name;
}

const QStringList all {"ask1", "ask2", "ask3"};

class CarriedAnswers : public testing::TestWithParam<AnswerCase>
{
};

// Ana holds three asks: two outside any room, one in the room; Bo holds one.
TEST_P(CarriedAnswers, OnlyTheAgentsOwnWordsAnswerAndEachAnswersOne)
{
    CarriedDeliveries carried(ws);
    carried.carry(ask("ask1"), QStringLiteral("ana"));
    carried.carry(ask("ask2"), QStringLiteral("ana"));
    carried.carry(ask("ask3", QStringLiteral("room")), QStringLiteral("ana"));
    carried.carry(ask("askBo"), QStringLiteral("bo"));

    carried.observe(GetParam().seen);
    EXPECT_EQ(carriedIds(carried, QStringLiteral("ana")), GetParam().leftForAna);
    EXPECT_EQ(carriedIds(carried, QStringLiteral("bo")), QStringList {"askBo"});

    // The next start reads the same back, and knows what was answered.
    CarriedDeliveries next(ws);
    next.load();
    EXPECT_EQ(carriedIds(next, QStringLiteral("ana")), GetParam().leftForAna);
    for (const QString &id : all)
        EXPECT_EQ(next.wasAnswered(id), !GetParam().leftForAna.contains(id)) << id.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Events, CarriedAnswers,
    testing::Values(
        AnswerCase {"AReplyInItsThread",
                    event("r", "ana", "agent.message", {{"text", "done"}}, QStringLiteral("ask2")),
                    {"ask1", "ask3"}},
        AnswerCase {"AMessageInNoThreadAnswersTheOldestInItsScope",
                    event("r", "ana", "agent.message", {{"text", "done"}}, std::nullopt,
                          QStringLiteral("room")),
                    {"ask1", "ask2"}},
        AnswerCase {"AMessageOutsideAnyScopeAnswersTheOldestOutsideOne",
                    event("r", "ana", "agent.message"),
                    {"ask2", "ask3"}},
        AnswerCase {
            "AReplyInAnotherAgentsThreadAnswersNone",
            event("r", "ana", "agent.message", {{"text", "me too"}}, QStringLiteral("askBo")), all},
        AnswerCase {"TheNoteThisHostPostsAsItComesUpAnswersNone",
                    event("r", "ana", "agent.message", {{"text", "up"}, {"host_status", "ready"}}),
                    all},
        AnswerCase {"ACoordinatorNoteAnswersNone", event("r", "ana", "coordinator.note"), all},
        AnswerCase {"APersonsMessageAnswersNone", ask("another"), all},
        AnswerCase {"AnotherAgentsReplyAnswersNone",
                    event("r", "cy", "agent.message", {{"text", "done"}}, QStringLiteral("ask1")),
                    all}),
    [](const testing::TestParamInfo<AnswerCase> &info) { return std::string(info.param.name); });

CoordinationEvent posted(const QString &id, qint64 seq)
{
    CoordinationEvent e = ask(id);
    e.seq = seq;
    return e;
}

QStringList idsOf(const QList<CoordinationEvent> &events)
{
    QStringList ids;
    for (const CoordinationEvent &e : events)
        ids << e.id;
    return ids;
}

struct CarryCase
{
    const char *name;
    HeldDeliveries carried;
    HeldDeliveries held;
    QSet<QString> leftRunning;
    QSet<QString> paused;
    QSet<QString> resent;
    QHash<QString, QStringList> heldAfter; // per agent, in order
    QStringList notAnswered;
};

void PrintTo(const CarryCase &row, std::ostream *out)
{
    *out << row.name;
}

class RestartCarryTest : public testing::TestWithParam<CarryCase>
{
};

// A restart carries a message back into its agent's held deliveries only when the person left
// the agent running, did not pause it, and no restart typed the message again already; every
// other one reads as not answered before the quit. What was held for a paused agent stays held.
TEST_P(RestartCarryTest, CarriesOnlyWhatThePersonLeftRunning)
{
    const CarryCase &c = GetParam();
    const RestartCarry::Decision decision
        = RestartCarry::decide(c.carried, c.held, c.leftRunning, c.paused, c.resent);
    QHash<QString, QStringList> heldAfter;
    for (auto it = decision.held.cbegin(); it != decision.held.cend(); ++it)
        heldAfter.insert(it.key(), idsOf(*it));
    EXPECT_EQ(heldAfter, c.heldAfter);
    EXPECT_EQ(decision.notAnswered, c.notAnswered);
}

const CoordinationEvent a1 = posted("a1", 3);
const CoordinationEvent n2 = posted("n2", 5);
const CoordinationEvent h1 = posted("h1", 1);
const CoordinationEvent x = posted("x", 4);

INSTANTIATE_TEST_SUITE_P(
    Table, RestartCarryTest,
    testing::Values(
        CarryCase {"LeftRunning", {{"ana", {a1}}}, {}, {"ana"}, {}, {}, {{"ana", {"a1"}}}, {}},
        CarryCase {"NotLeftRunning", {{"ana", {a1}}}, {}, {"bo"}, {}, {}, {}, {"a1"}},
        // What was typed before the pause is not carried; what was held for it waits for its
        // Resume.
        CarryCase {"Paused",
                   {{"ana", {a1}}},
                   {{"ana", {h1}}},
                   {"ana"},
                   {"ana"},
                   {},
                   {{"ana", {"h1"}}},
                   {"a1"}},
        CarryCase {
            "TypedAgainByARestartAlready", {{"ana", {a1}}}, {}, {"ana"}, {}, {"a1"}, {}, {"a1"}},
        CarryCase {"AlreadyHeld",
                   {{"ana", {a1}}},
                   {{"ana", {a1}}},
                   {"ana"},
                   {},
                   {},
                   {{"ana", {"a1"}}},
                   {}},
        CarryCase {
            "HeldForAnotherAgentStays", {}, {{"cy", {h1}}}, {}, {}, {}, {{"cy", {"h1"}}}, {}},
        CarryCase {"OneMessageForTwoAgentsOneLeftRunning",
                   {{"ana", {x}}, {"bo", {x}}},
                   {},
                   {"ana"},
                   {},
                   {},
                   {{"ana", {"x"}}},
                   {}},
        CarryCase {"InTheOrderPosted",
                   {{"ana", {a1}}},
                   {{"ana", {n2}}},
                   {"ana"},
                   {},
                   {},
                   {{"ana", {"a1", "n2"}}},
                   {}}),
    [](const testing::TestParamInfo<CarryCase> &info) { return std::string(info.param.name); });

// Over three runs: a stopped message is never carried, an unanswered one is carried by the
// first restart, typed again, and not carried by the second; each then reads as not answered.
TEST(CarriedDeliveriesFile, ARestartCarriesAMessageOnceAndNothingAStopCaught)
{
    {
        CarriedDeliveries run(ws);
        run.carry(ask("ask1"), QStringLiteral("ana"));
        run.carry(ask("ask2"), QStringLiteral("ana"));
        run.forget(QStringLiteral("ask2"));
    }
    {
        CarriedDeliveries run(ws);
        run.load();
        const RestartCarry::Decision decision = run.carryAfterRestart({}, {"ana"});
        EXPECT_EQ(idsOf(decision.held.value("ana")), QStringList {"ask1"});
        EXPECT_EQ(decision.notAnswered, QStringList {"ask2"});
        EXPECT_TRUE(run.heldForRestart(QStringLiteral("ask1")));
        EXPECT_TRUE(run.leftByRestart(QStringLiteral("ask2")));
        // The person resumed: it is typed again.
        run.carry(ask("ask1"), QStringLiteral("ana"));
    }
    CarriedDeliveries run(ws);
    run.load();
    const RestartCarry::Decision decision = run.carryAfterRestart({}, {"ana"});
    EXPECT_TRUE(decision.held.isEmpty());
    EXPECT_EQ(decision.notAnswered, QStringList {"ask1"});
    run.carryAfterRestart({}, {"ana"});
    EXPECT_FALSE(QFile::exists(CarriedDeliveries::filePath(ws)));
}

// An agent paused at the end has nothing typed again at the next start: what it was typed reads
// as not answered, what was held for it waits for its Resume, and it stays paused for the start
// after that too.
TEST(CarriedDeliveriesFile, NothingOfAnAgentPausedAtTheEndIsCarried)
{
    {
        CarriedDeliveries run(ws);
        run.carry(ask("ask1"), QStringLiteral("ana"));
        run.setPaused({"ana"});
    }
    for (int start = 0; start < 2; ++start) {
        CarriedDeliveries run(ws);
        run.load();
        run.carry(ask(QStringLiteral("ask%1").arg(start + 2)), QStringLiteral("ana"));
        const RestartCarry::Decision decision
            = run.carryAfterRestart({{"ana", {ask("held1")}}}, {"ana"});
        EXPECT_EQ(idsOf(decision.held.value("ana")), QStringList {"held1"}) << start;
        EXPECT_TRUE(decision.carried.isEmpty()) << start;
    }
}

// However long the program stayed shut, what it carried is still carried: only an answer or
// the person's decline lets it go.
TEST(CarriedDeliveriesFile, ACarriedMessageIsKeptHoweverOld)
{
    CoordinationEvent old = ask("ask1");
    old.created_at = QDateTime::currentDateTimeUtc().addDays(-2).toString(Qt::ISODateWithMs);
    {
        CarriedDeliveries run(ws);
        run.carry(old, QStringLiteral("ana"));
    }
    CarriedDeliveries run(ws);
    run.load();
    EXPECT_EQ(carriedIds(run, QStringLiteral("ana")), QStringList {"ask1"});
    EXPECT_EQ(idsOf(run.carryAfterRestart({}, {"ana"}).held.value("ana")), QStringList {"ask1"});
}

TEST(CarriedDeliveriesFile, AMessageIsCarriedOnceUnderItsAgentsOwnId)
{
    CarriedDeliveries carried(ws);
    carried.carry(ask("ask1"), QStringLiteral("Ana"));
    carried.carry(ask("ask1"), QStringLiteral("ana"));
    EXPECT_EQ(carriedIds(carried, QStringLiteral("ana")), QStringList {"ask1"});
    EXPECT_TRUE(QFile::exists(CarriedDeliveries::filePath(ws)));
    carried.observe(event("r", "ana", "agent.message", {{"text", "done"}}, QStringLiteral("ask1")));
    EXPECT_TRUE(carried.events().isEmpty());
    EXPECT_TRUE(carried.wasAnswered(QStringLiteral("ask1")));
}

} // namespace

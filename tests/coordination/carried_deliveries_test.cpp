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
    next.load(QDateTime::currentDateTimeUtc());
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

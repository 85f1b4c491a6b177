/*
 * Checks how the minutes that agents declare in their messages become running horizons, and how
 * these are labelled, measured and shown. WorkHorizon::horizons() goes through events in sequence
 * order and keeps one entry per agent; its further arguments are the subject to limit to, the
 * coordinator, and the current time. A coordinator's message can also set an estimate for another
 * agent, which that agent's own word overrides. Event times are offsets from a fixed moment and
 * the current time is passed in, so no result depends on the system clock.
 */
#include "tallowin_kit/work_horizon.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace work_horizon_test {

using namespace TallowinKit;
using WorkHorizon::DeclaredHorizon;

namespace {

const QDateTime t0 = QDateTime::fromString("2026-03-01T12:00:00Z", Qt::ISODate);

// The literal Z is right only because t0 is in UTC, which addSecs() keeps.
QString at(qint64 secondsAfterT0)
{
    return t0.addSecs(secondsAfterT0).toString("yyyy-MM-ddTHH:mm:ss.zzzZ");
}

// Empty minutes leave the payload key out altogether, which is not the same as a JSON null. Events
// share the time t0 unless an offset is given, so by default only seq tells their order.
CoordinationEvent event(qint64 seq, const QString &source, std::optional<JSONValue> minutes,
                        qint64 secondsAfterT0 = 0, QStringList mentions = {},
                        std::optional<QString> subject = std::nullopt,
                        const QString &type = QStringLiteral("agent.message"))
{
    CoordinationEvent e;
    e.id = QStringLiteral("evt_%1").arg(seq);
    e.seq = seq;
    e.source = source;
    e.type = type;
    e.topic = QStringLiteral("agent.message");
    e.created_at = at(secondsAfterT0);
    e.subject_object_id = std::move(subject);
    // The text is always there, so an event without minutes still has a payload object.
    JSONValue::Object payload {{"text", JSONValue::string("on it")}};
    if (minutes)
        payload.insert(WorkHorizon::payloadKey, *minutes);
    if (!mentions.isEmpty()) {
        JSONValue::Array list;
        for (const QString &m : mentions)
            list.append(JSONValue::string(m));
        payload.insert("mentions", JSONValue::array(list));
    }
    e.payload = JSONValue::object(payload);
    return e;
}

JSONValue n(double v)
{
    return JSONValue::number(v);
}

} // namespace

struct MinutesCase
{
    const char *name;
    std::optional<JSONValue> value;
    // Empty means that the value declares nothing usable.
    std::optional<qint64> minutes;
};

class RequestedMinutes : public ::testing::TestWithParam<MinutesCase>
{
};

// The range is checked before rounding: 0.3 is above zero and passes, then rounds to 0, and
// 99999.6 is below the ceiling and rounds to 100000, while a plain 100000 is refused. Text must be
// a number as a whole, so "15min" fails; spaces and tabs around it are ignored, but a trailing
// line break is not.
TEST_P(RequestedMinutes, ReadNumbersAndNumericText)
{
    EXPECT_EQ(WorkHorizon::requestedMinutes(GetParam().value), GetParam().minutes);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, RequestedMinutes,
    ::testing::Values(MinutesCase {"Number", n(15), 15},
                      MinutesCase {"TextWithSpaces", JSONValue::string(" \t15 "), 15},
                      MinutesCase {"TextWithFraction", JSONValue::string("15.4"), 15},
                      MinutesCase {"HalfRoundsUp", JSONValue::string("15.5"), 16},
                      MinutesCase {"SmallPositiveGivesZero", n(0.3), 0},
                      MinutesCase {"JustBelowTheCeiling", n(99999.6), 100000},
                      MinutesCase {"Zero", n(0), std::nullopt},
                      MinutesCase {"Negative", n(-3), std::nullopt},
                      MinutesCase {"Ceiling", n(100000), std::nullopt},
                      MinutesCase {"Boolean", JSONValue::boolean(true), std::nullopt},
                      MinutesCase {"Null", JSONValue::null(), std::nullopt},
                      MinutesCase {"Absent", std::nullopt, std::nullopt},
                      MinutesCase {"NotANumber", JSONValue::string("soon"), std::nullopt},
                      MinutesCase {"TrailingLineBreak", JSONValue::string("15\n"), std::nullopt},
                      MinutesCase {"Partial", JSONValue::string("15min"), std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

struct ElapsedCase
{
    const char *name;
    qint64 minutes;
    qint64 msecsAfter;
    std::optional<int> percent;
};

class ElapsedPercent : public ::testing::TestWithParam<ElapsedCase>
{
};

// Ten minutes are 600000 ms, so 150000 ms give 25. At 599900 ms the share is 99.98 and is cut to
// 99, not rounded up; at 600000 ms the horizon is over and has no percentage at all. A time before
// the declaration counts as 0, and a horizon of zero minutes is over from the start.
TEST_P(ElapsedPercent, RunsFromZeroTo99)
{
    const DeclaredHorizon horizon {GetParam().minutes, t0, std::nullopt, std::nullopt};
    EXPECT_EQ(WorkHorizon::percentElapsed(horizon, t0.addMSecs(GetParam().msecsAfter)),
              GetParam().percent);
}

INSTANTIATE_TEST_SUITE_P(Tables, ElapsedPercent,
                         ::testing::Values(ElapsedCase {"Quarter", 10, 150000, 25},
                                           ElapsedCase {"AlmostOut", 10, 599900, 99},
                                           ElapsedCase {"RunOut", 10, 600000, std::nullopt},
                                           ElapsedCase {"BeforeDeclared", 10, -5000, 0},
                                           ElapsedCase {"ZeroMinutes", 0, 0, std::nullopt}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(WorkHorizon, LabelsAndEstimates)
{
    const DeclaredHorizon own {15, t0, std::nullopt, std::nullopt};
    // The last member names who made the estimate; when it is empty, the agent spoke for itself.
    const DeclaredHorizon estimate {20, t0, "room", "coordinator"};
    EXPECT_EQ(WorkHorizon::estimateLabel(own), "estimated ~15m");
    EXPECT_EQ(WorkHorizon::estimateLabel(estimate), "estimated ~20m by the coordinator");
    // Zero minutes still get a label; only a missing horizon has none.
    EXPECT_EQ(WorkHorizon::estimateLabel(DeclaredHorizon {0, t0, {}, {}}), "estimated ~0m");
    EXPECT_EQ(WorkHorizon::estimateLabel(std::nullopt), std::nullopt);
    EXPECT_EQ(own.until(), t0.addSecs(900));

    const QDateTime later = t0.addSecs(60);
    // The agent's own 15 minutes run until t0 + 900 s. At 60 s they block an estimate; at 901 s
    // they have run out and the estimate is taken.
    EXPECT_EQ(WorkHorizon::onBehalf(own, 30, "s", "lead", later), std::nullopt);
    EXPECT_EQ(WorkHorizon::onBehalf(own, 30, "s", "lead", t0.addSecs(901)),
              (DeclaredHorizon {30, t0.addSecs(901), "s", "lead"}));
    // An estimate, unlike the agent's own word, gives way to a newer one even while it is running,
    // and the new subject replaces the old.
    EXPECT_EQ(WorkHorizon::onBehalf(estimate, 5, std::nullopt, "lead", later),
              (DeclaredHorizon {5, later, std::nullopt, "lead"}));
    // Zero minutes or an empty estimator name give no estimate, even with nothing in the way.
    EXPECT_EQ(WorkHorizon::onBehalf(std::nullopt, 0, {}, "lead", later), std::nullopt);
    EXPECT_EQ(WorkHorizon::onBehalf(std::nullopt, 5, {}, "", later), std::nullopt);
}

TEST(WorkHorizonMap, ALaterEventWithoutMinutesRemovesTheEntry)
{
    // claude-code and claude-mcp are both claude, so the second event speaks for the same agent
    // and, having no minutes, takes the first one's entry away.
    const auto map = WorkHorizon::horizons(
        {event(1, "claude-code", n(10)), event(2, "claude-mcp", std::nullopt)}, std::nullopt,
        std::nullopt, t0);
    EXPECT_TRUE(map.isEmpty());
}

TEST(WorkHorizonMap, SkipsManualHumanAndOtherScopes)
{
    // Three events drop out: the source Manual, the type Human.Message whatever its capitals, and
    // the one about room_b. The last stays because subjects are compared trimmed.
    const auto map = WorkHorizon::horizons(
        {event(1, "Manual", n(10), 0, {}, "room_a"),
         event(2, "codex", n(10), 0, {}, "room_a", "Human.Message"),
         event(3, "cursor", n(20), 0, {}, "room_b"), event(4, "claude", n(5), 0, {}, " room_a ")},
        " room_a", std::nullopt, t0);
    EXPECT_EQ(map.keys(), QStringList {"claude"});
    // The subject is stored as it was sent, with its spaces; trimming is for the comparison only.
    EXPECT_EQ(map.value("claude"), (DeclaredHorizon {5, t0, " room_a ", std::nullopt}));

    // Without a subject to limit to, an event whose own subject is blank is taken as well.
    const auto unscoped = WorkHorizon::horizons({event(1, "claude", n(5), 0, {}, "  ")},
                                                std::nullopt, std::nullopt, t0);
    EXPECT_TRUE(unscoped.contains("claude"));
}

TEST(WorkHorizonMap, UnreadableTimesUseNow)
{
    // An unreadable time does not discard the event: its horizon starts at the current time passed
    // in, here 77 s after t0.
    auto e = event(1, "codex", n(5));
    e.created_at = "garbage";
    const QDateTime now = t0.addSecs(77);
    EXPECT_EQ(WorkHorizon::horizons({e}, std::nullopt, std::nullopt, now).value("codex").declaredAt,
              now);
}

TEST(WorkHorizonMap, TheCoordinatorEstimatesForTheOneAgentItMentions)
{
    // Of the four mentions, all, human and the coordinator itself do not count. That leaves
    // codex-mcp, read as codex, as the one agent the estimate is for.
    const QList<CoordinationEvent> events {
        event(1, "Lead-Agent", n(30), 60, {"codex-mcp", "all", "human", "lead-agent"})};
    const auto map = WorkHorizon::horizons(events, std::nullopt, "LEAD-AGENT", t0.addSecs(90));
    // One message yields two entries: the coordinator's own horizon, with no estimator, and the
    // estimate for codex, which names the coordinator in lower case.
    EXPECT_EQ(map.value("lead-agent"),
              (DeclaredHorizon {30, t0.addSecs(60), std::nullopt, std::nullopt}));
    EXPECT_EQ(map.value("codex"),
              (DeclaredHorizon {30, t0.addSecs(60), std::nullopt, "lead-agent"}));

    // With two agents mentioned the minutes belong to neither, so only the coordinator's own entry
    // remains.
    const auto twoMentioned = WorkHorizon::horizons(
        {event(1, "lead", n(30), 0, {"codex", "claude"})}, std::nullopt, "lead", t0);
    EXPECT_EQ(twoMentioned.keys(), QStringList {"lead"});

    // Codex's own running horizon is not replaced by the estimate.
    const auto ownWins = WorkHorizon::horizons(
        {event(1, "codex", n(10), 0), event(2, "lead", n(30), 60, {"codex"})}, std::nullopt, "lead",
        t0);
    // Codex's 10 minutes run until 600 s and the lead speaks at 60 s, well within them.
    EXPECT_FALSE(ownWins.value("codex").isProvisional());
    EXPECT_EQ(ownWins.value("codex").minutes, 10);
}

TEST(WorkHorizonMap, TheAgentsOwnWordReplacesOrClearsTheEstimate)
{
    const auto estimate = event(1, "lead", n(30), 0, {"codex"});
    // Codex speaks 30 s after the estimate, while it is still running. Its own 12 minutes take
    // over and the estimator is gone from the entry.
    const auto replaced
        = WorkHorizon::horizons({estimate, event(2, "codex", n(12), 30)}, std::nullopt, "lead", t0);
    EXPECT_EQ(replaced.value("codex"), (DeclaredHorizon {12, t0.addSecs(30), {}, {}}));
    // The same message without minutes removes the entry: an estimate does not survive the agent's
    // own later word.
    const auto cleared = WorkHorizon::horizons({estimate, event(2, "codex", std::nullopt, 30)},
                                               std::nullopt, "lead", t0);
    EXPECT_FALSE(cleared.contains("codex"));
}

TEST(WorkHorizonMap, EventOrderIsTheSequenceOrder)
{
    // The three events carry the same time, so seq alone can order them. Handled in list order,
    // the shuffled copy would end with codex at 10 minutes instead of 20.
    const QList<CoordinationEvent> inOrder {event(1, "codex", n(10)), event(2, "codex", n(20)),
                                            event(3, "lead", n(5), 0, {"claude"})};
    const QList<CoordinationEvent> shuffled {inOrder[2], inOrder[1], inOrder[0]};
    EXPECT_EQ(WorkHorizon::horizons(inOrder, std::nullopt, "lead", t0),
              WorkHorizon::horizons(shuffled, std::nullopt, "lead", t0));
    EXPECT_EQ(WorkHorizon::horizons(shuffled, std::nullopt, "lead", t0).value("codex").minutes, 20);
}

struct BarCase
{
    const char *name;
    // Zero is a real fill and shows the bar; only an empty value means there is nothing to show.
    std::optional<int> fill;
    bool holdsCard;
    bool online;
    bool shown;
};

class WorkBar : public ::testing::TestWithParam<BarCase>
{
};

// The bar needs all three: a fill, a held card and an agent that is online. One expected flag
// stands for both members of the decision, so the bar is never shown without animating, nor the
// reverse.
TEST_P(WorkBar, ShowsAndAnimatesTogether)
{
    const auto decision
        = WorkBarPresentation::decide(GetParam().fill, GetParam().holdsCard, GetParam().online);
    EXPECT_EQ(decision, (WorkBarPresentation::Decision {GetParam().shown, GetParam().shown}));
}

INSTANTIATE_TEST_SUITE_P(Tables, WorkBar,
                         ::testing::Values(BarCase {"ZeroFill", 0, true, true, true},
                                           BarCase {"NoFill", std::nullopt, true, true, false},
                                           BarCase {"NoCard", 40, false, true, false},
                                           BarCase {"Offline", 40, true, false, false}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace work_horizon_test

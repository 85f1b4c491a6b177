// The journal's pure rules: its records, the summary builder, the digest, the chart and its
// phrases, in a fixed zone (Berlin, whose clocks went forward on 29 March 2026) so that day
// boundaries cross a daylight-saving change.
#include "discussion/discussion_agent.h"
#include "rooms/journal/journal_digest.h"
#include "rooms/journal/journal_needs_you.h"
#include "rooms/journal/journal_phrases.h"
#include "rooms/journal/journal_records.h"
#include "rooms/journal/journal_summary.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace journal_rules_test {

using TallowinKit::CoordinationEvent;

// The helpers build their dates in this zone and pass it on by name, so results do not depend on
// the zone of the machine.
const QTimeZone berlin(QByteArrayLiteral("Europe/Berlin"));

// Tuesday 31 March 2026, 10:00 in Berlin (summer time since the Sunday before).
QDateTime now()
{
    // Expected dates, weekdays and hour counts below are worked out from this moment; moving it
    // breaks them.
    return QDateTime(QDate(2026, 3, 31), QTime(10, 0), berlin);
}

// Records carry UTC text, so now() becomes 2026-03-31T08:00:00.000Z, two hours behind the Berlin
// clock.
QString iso(const QDateTime &at)
{
    return at.toUTC().toString(Qt::ISODateWithMs);
}

// Steps back by calendar days and then sets the time of day, so the clock change does not shift
// the hour. The default of 9:00 lies before now(), which makes daysAgo(0) a moment already past.
QDateTime daysAgo(int days, QTime time = QTime(9, 0))
{
    return QDateTime(now().date().addDays(-days), time, berlin);
}

// Goes through the real decoder instead of filling the record, so a test sees the fields as they
// would be read from a reply.
MemoryObjectDTO object(const QString &id, const QString &type, const QDateTime &created,
                       QJsonObject extra = {})
{
    QJsonObject json {{"id", id},
                      {"workspace_id", "ws"},
                      {"type", type},
                      {"title", extra.value("title").toString(QStringLiteral("Output ") + id)},
                      {"created_at", iso(created)},
                      {"updated_at", iso(created)}};
    // Inserted after the defaults, so a key in `extra` replaces the default of the same name or
    // adds a field such as kind or archived_at.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        json.insert(it.key(), it.value());
    // A failed decode marks the test as failed and shows the JSON, but still returns an empty
    // record: the fatal assertions cannot be used in a function that returns a value.
    std::optional<MemoryObjectDTO> decoded = MemoryObjectDTO::fromJson(json);
    EXPECT_TRUE(decoded) << QJsonDocument(json).toJson().toStdString();
    return decoded.value_or(MemoryObjectDTO {});
}

// The sequence number and the time are set apart from each other, so an event can have a late
// number and an old date.
CoordinationEvent event(const QString &id, qint64 seq, const QString &type, const QString &source,
                        const QByteArray &payload = {}, const QString &subject = {},
                        const QDateTime &at = now())
{
    CoordinationEvent e;
    e.id = id;
    e.topic = QStringLiteral("agent.message");
    e.type = type;
    e.source = source;
    e.seq = seq;
    e.created_at = iso(at);
    // A null subject leaves the field unset, while "" sets it to an empty id. Tests use both: an
    // event with no room given, and a question whose room is blank.
    if (!subject.isNull())
        e.subject_object_id = subject;
    if (!payload.isEmpty())
        e.payload = TallowinKit::JSONValue::decode(payload);
    return e;
}

// The update time is taken as raw text, not as a date, so that a test can hand in one that cannot
// be read.
CoordinationTask card(const QString &id, TaskStatus status, const QString &updatedAt,
                      const QString &title = QStringLiteral("A card"))
{
    CoordinationTask task;
    task.id = id;
    task.title = title;
    task.content.status = status;
    task.updated_at = updatedAt;
    return task;
}

// Fixes the moment and the zone and gives the rest defaults. No roster means that agents are not
// filtered, and the limit of 120 is the one the test of the newest outputs counts on.
JournalSummary build(JournalWindow window, const QList<MemoryObjectDTO> &objects,
                     const QList<MemoryObjectDTO> &defects = {},
                     const QList<CoordinationEvent> &events = {},
                     const QList<CoordinationTask> &tasks = {},
                     const std::optional<QSet<QString>> &roster = std::nullopt,
                     const QHash<QString, QString> &linkedRooms = {}, int limit = 120)
{
    return JournalSummary::build(window, objects, defects, events, tasks, roster, linkedRooms,
                                 now(), berlin, limit);
}

// Makes a finished output without the summary builder, for tests of the digest. With no room
// given, the output is unfiled.
JournalDeliverable output(const QString &id, const QDateTime &date,
                          std::optional<QString> room = std::nullopt,
                          MemoryKind kind = MemoryKind::Artifact)
{
    JournalDeliverable item;
    item.id = id;
    item.title = id;
    item.kind = kind;
    item.date = date;
    item.roomID = std::move(room);
    return item;
}

// --- Records ---

TEST(JournalRecords, WindowsAreReadExactly)
{
    // The match is on exact spelling: a capital letter or an empty text gives no window instead of
    // a default one.
    EXPECT_EQ(journalWindowFromRawValue("Week"), std::nullopt);
    EXPECT_EQ(journalWindowFromRawValue(""), std::nullopt);
    EXPECT_EQ(journalWindowFromRawValue("all"), JournalWindow::All);
    // Reading back what was written must give the same window, so a window added to the list
    // without both conversions fails here.
    for (JournalWindow window : allJournalWindows)
        EXPECT_EQ(journalWindowFromRawValue(journalWindowRawValue(window)), window);
}

// Guards against computing the week as 7 x 24 hours, which would start it at 9:00 on this date.
TEST(JournalRecords, AWeekStartsSevenCalendarDaysBackAcrossTheClockChange)
{
    // Seven days before Tuesday 10:00 summer time is Tuesday 10:00 winter time: 167 hours.
    const std::optional<QDateTime> start = journalWindowStart(JournalWindow::Week, now(), berlin);
    ASSERT_TRUE(start);
    // Converted before comparing, because the result may be expressed in another zone while
    // meaning the same moment.
    EXPECT_EQ(start->toTimeZone(berlin).date(), QDate(2026, 3, 24));
    EXPECT_EQ(start->toTimeZone(berlin).time(), QTime(10, 0));
    // 24 March 10:00 is 09:00 UTC and 31 March 10:00 is 08:00 UTC, so one hour is missing from the
    // 168 of seven full days.
    EXPECT_EQ(start->secsTo(now()), 167 * 3600);
    EXPECT_EQ(journalWindowStart(JournalWindow::All, now(), berlin), std::nullopt);
}

// `name` becomes part of the test's name through the lambda at the instantiation, so it must be
// unique and made of letters and digits.
struct NeedsYouCase
{
    const char *name;
    JournalNeedsYou needsYou;
    QString text;
};

class NeedsYouLine : public testing::TestWithParam<NeedsYouCase>
{
};

TEST_P(NeedsYouLine, JoinsItsParts)
{
    // The age of the oldest blocked card is measured from the moment passed in, not from the
    // system clock.
    EXPECT_EQ(GetParam().needsYou.summaryText(now()), GetParam().text);
}

// The values are questions waiting, cards blocked and the date of the oldest blocked card. A part
// with a count of zero is left out, and the bracket needs a date: one blocked card without a date
// reads just "1 card blocked".
INSTANTIATE_TEST_SUITE_P(
    Cases, NeedsYouLine,
    testing::Values(NeedsYouCase {"Nothing", {0, 0, std::nullopt}, ""},
                    NeedsYouCase {"OneBlockedWithoutADate", {0, 1, std::nullopt}, "1 card blocked"},
                    NeedsYouCase {"QuestionsFirst",
                                  {2, 3, now().addSecs(-5 * 3600)},
                                  "2 questions waiting · 3 cards blocked (oldest 5 hours ago)"},
                    NeedsYouCase {"OneQuestion", {1, 0, std::nullopt}, "1 question waiting"}),
    [](const auto &info) { return std::string(info.param.name); });

// Holds the two counts the sentence depends on; the third figure of the quality is zero
// throughout.
struct QualityCase
{
    const char *name;
    int caught;
    int escaped;
    QString text;
};

class QualityLine : public testing::TestWithParam<QualityCase>
{
};

TEST_P(QualityLine, SaysWhatReachedThePerson)
{
    EXPECT_EQ((JournalQuality {GetParam().caught, GetParam().escaped, 0}.reachedYouText()),
              GetParam().text);
}

// With nothing escaped, the sentence depends on whether anything was caught: 5 and 0 give praise,
// 0 and 0 give no text, because nothing was checked that could have slipped through. From one
// escape on, the caught count no longer matters.
INSTANTIATE_TEST_SUITE_P(
    Cases, QualityLine,
    testing::Values(QualityCase {"AllCaught", 5, 0, "Nothing slipped through to you."},
                    QualityCase {"Nothing", 0, 0, ""},
                    QualityCase {"OneEscaped", 3, 1, "1 issue reached you."},
                    QualityCase {"FourEscaped", 0, 4, "4 issues reached you."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(JournalRecords, OnlineIdsCompareCanonicallyAndNeedTheEffectiveStatus)
{
    // Matches the asked id "claude-mcp", and the result keeps the spelling that was asked for, not
    // the agent's own id.
    DiscussionAgent claude {.agentId = QStringLiteral("claude"),
                            .effectiveStatus = QStringLiteral("online")};
    // Only the plain status says online here, and that is not enough: without an effective status
    // the agent counts as offline.
    DiscussionAgent codex {.agentId = QStringLiteral("codex"), .status = QStringLiteral("online")};
    EXPECT_EQ(onlineAgentIDs({"claude-mcp", "codex"}, {claude, codex}),
              QSet<QString> {"claude-mcp"});
}

// The dates are compared as a list and not as a set, so the same two days in another order make
// two summaries unequal.
TEST(JournalRecords, SummariesDifferingInTheOrderOfTheirDatesDiffer)
{
    JournalSummary a;
    a.producedDates = {daysAgo(1), daysAgo(2)};
    JournalSummary b;
    b.producedDates = {daysAgo(2), daysAgo(1)};
    EXPECT_NE(a, b);
}

TEST(JournalRecords, TheRightNowDetailLine)
{
    JournalRightNowEntry entry;
    // With neither a room nor a task there is nothing to say, so the line is empty although
    // elapsed time exists.
    EXPECT_EQ(entry.detailLine(), "");
    entry.roomName = QStringLiteral("Docs");
    entry.elapsed = 75;
    EXPECT_EQ(entry.detailLine(), "in Docs · 1m15s");
}

// --- The summary builder ---

TEST(JournalBuilder, AWeekLeavesOlderOutputsOutButCountsTheirDates)
{
    // Eight days back is just outside the week. Its date is kept all the same, because the chart
    // also counts the period before the window.
    const QList<MemoryObjectDTO> objects {object("a", "artifact", daysAgo(8))};
    const JournalSummary week = build(JournalWindow::Week, objects);
    EXPECT_TRUE(week.deliverables.isEmpty());
    EXPECT_EQ(week.producedDates.size(), 1);
    EXPECT_EQ(build(JournalWindow::All, objects).deliverables.size(), 1);
}

// Eight records of which two are outputs. The first two show that the kind field wins over the
// type: a research note of kind decision and a note of kind bug both count, while a record of type
// bug_report does not.
TEST(JournalBuilder, TheKindFieldDecidesTheOutputAndOnlyProducedKindsAreDated)
{
    const QList<MemoryObjectDTO> objects {
        object("decision", "research_note", daysAgo(1), {{"kind", "decision"}}),
        object("bug", "note", daysAgo(1), {{"kind", "bug"}}),
        object("message", "message", daysAgo(1)),
        object("archived", "artifact", daysAgo(1), {{"archived_at", iso(daysAgo(1))}}),
        object("blank", "artifact", daysAgo(1), {{"title", "   "}}),
        // A room, a bug report and the snapshot it filed are nothing the team produced.
        object("room", "work_package", daysAgo(1)),
        object("report", "bug_report", daysAgo(1),
               {{"content", QJsonObject {{"artifact", QJsonObject {{"object_id", "snapshot"}}}}}}),
        object("snapshot", "artifact", daysAgo(1),
               {{"title", "bug-20261228-080000.json"},
                {"content",
                 QJsonObject {{"filename", "bug-20261228-080000.json"},
                              {"mime", "application/json"}}}}),
    };
    const JournalSummary summary = build(JournalWindow::All, objects);
    QStringList ids;
    for (const JournalDeliverable &item : summary.deliverables)
        ids << item.id;
    // Both outputs have the same date, so the ids are sorted to keep their order out of the
    // comparison.
    ids.sort();
    EXPECT_EQ(ids, (QStringList {"bug", "decision"}));
    // The chart dates the two outputs: not the message, nor the artifact without a title.
    EXPECT_EQ(summary.producedDates.size(), 2);
}

TEST(JournalBuilder, KeepsTheNewestOutputsUpToTheLimit)
{
    QList<MemoryObjectDTO> objects;
    // Output i is i + 1 minutes old, which puts all 130 well inside the week. The limit alone can
    // drop any: "0" to "119" stay and "120" to "129" go.
    for (int i = 0; i < 130; ++i)
        objects << object(QString::number(i), "artifact", now().addSecs(-60 * (i + 1)));
    const JournalSummary summary = build(JournalWindow::Week, objects);
    ASSERT_EQ(summary.deliverables.size(), 120);
    EXPECT_EQ(summary.deliverables.first().id, "0");
    EXPECT_EQ(summary.deliverables.last().id, "119");
}

// What the person attached to a message is theirs: the agents it names receive it, they did not
// make it, and no later event credits them; what an agent's message attaches credits the agent
// and those it names.
TEST(JournalBuilder, AnAttachingEventPlacesAndCreditsTheOutput)
{
    // "z" is placed by the room it names itself.
    const QList<MemoryObjectDTO> objects {
        object("x", "artifact", daysAgo(1)), object("y", "artifact", daysAgo(1)),
        object("z", "artifact", daysAgo(1), {{"metadata", QJsonObject {{"room_id", "roomD"}}}}),
        object("w", "artifact", daysAgo(1))};
    // The first event comes from the person, shown by its source. The second does too, shown by
    // its type, which must be recognized in capitals and although the source names an agent. The
    // third is an agent's message that attaches "x" again and "w" for the first time.
    const QList<CoordinationEvent> events {
        event("e1", 1, "agent.message", "Manual",
              R"({"attachments":[{"object_id":"x"}],"mentions":["codex-mcp","all"]})", "roomA"),
        event("e2", 2, "HUMAN.MESSAGE", "claude", R"({"attachments":[{"object_id":"y"}]})"),
        event("e3", 3, "agent.message", "milo",
              R"({"attachments":[{"object_id":"x"},{"object_id":"w"}],"mentions":["verity"]})",
              "roomA"),
    };
    // The links offer a second room for "x", and the only room for "y", whose event names none.
    const JournalSummary summary = build(JournalWindow::All, objects, {}, events, {}, std::nullopt,
                                         {{"x", "roomB"}, {"y", "roomC"}});
    ASSERT_EQ(summary.deliverables.size(), 4);
    for (const JournalDeliverable &item : summary.deliverables) {
        // Names the output in each failure message, since the four are checked in one loop.
        SCOPED_TRACE(item.id.toStdString());
        if (item.id == "x") {
            // The room of the attaching event wins over roomB from the links.
            EXPECT_EQ(item.roomID, "roomA");
            EXPECT_TRUE(item.cast.isEmpty());
            EXPECT_TRUE(item.byThePerson);
        } else if (item.id == "z") {
            EXPECT_EQ(item.roomID, "roomD");
            EXPECT_FALSE(item.byThePerson);
        } else if (item.id == "w") {
            // The sender comes first, followed by those the message mentions.
            EXPECT_EQ(item.cast, (QStringList {"milo", "verity"}));
            EXPECT_FALSE(item.byThePerson);
        } else {
            // This is "y": its event has no subject, so the room falls back to the one that links
            // it.
            EXPECT_EQ(item.roomID, "roomC");
            EXPECT_TRUE(item.cast.isEmpty());
            EXPECT_TRUE(item.byThePerson);
        }
    }
}

TEST(JournalBuilder, DefectsCountByWhereTheyWereFound)
{
    // Takes the content as JSON text, so a missing field and an empty one can be written
    // differently, as in "d4" and "d3".
    const auto defect = [](const QString &id, const QString &content) {
        return object(id, "defect", daysAgo(1),
                      {{"content", QJsonDocument::fromJson(content.toUtf8()).object()}});
    };
    QList<MemoryObjectDTO> defects {
        defect("d1", R"({"found_at":"downstream"})"),
        defect("d2", R"({"found_at":"pre_merge"})"),
        defect("d3", R"({"found_at":""})"),
        defect("d4", R"({})"),
        defect("disputed", R"({"disputed":true})"),
        defect("disputedOpen", R"({"disputed":true,"resolution":"open"})"),
        defect("disputedFixed", R"({"disputed":true,"resolution":"fixed"})"),
        defect("open", R"({"resolution":"open"})"),
    };
    // The content here is a string and not an object. The defect must still count, as one without
    // any details.
    defects << object("text", "defect", daysAgo(1), {{"content", "a plain string"}});
    // Nine defects in total: one escaped, six were caught, and the two disputed ones that are not
    // fixed count nowhere.
    const JournalQuality quality = build(JournalWindow::Week, {}, defects).quality;
    EXPECT_EQ(quality.escaped, 1);
    // The defect found before the merge is in both figures: preMerge is a part of caught, not a
    // third group beside it.
    EXPECT_EQ(quality.preMerge, 1);
    // pre_merge, empty, missing, disputed and fixed, undisputed open, not an object.
    EXPECT_EQ(quality.caught, 6);
}

TEST(JournalBuilder, CodeLinksCountByRoomAndDateOutsideTheWindow)
{
    // The third link names no room and the fourth is forty days old, so each is missing from one
    // or more of the counts below.
    const QList<CoordinationEvent> events {
        event("c1", 1, "work_package.code_linked", "codex", {}, "roomA"),
        event("c2", 2, "work_package.code_linked", "codex", {}, "roomA"),
        event("c3", 3, "work_package.code_linked", "codex"),
        event("old", 4, "work_package.code_linked", "codex", {}, "roomA", daysAgo(40)),
    };
    const JournalSummary summary = build(JournalWindow::Week, {}, {}, events);
    // The three recent links. The one without a room counts here but has no entry by room, so the
    // sum over the rooms may be smaller than this total.
    EXPECT_EQ(summary.codeLinked, 3);
    EXPECT_EQ(summary.codeLinkedByRoom, (QHash<QString, int> {{"roomA", 2}}));
    // The old link is dated as well, since dates are gathered beyond the window.
    EXPECT_EQ(summary.producedDates.size(), 4);
}

// A message payload in which an agent puts a question to the person. Both values go into the JSON
// unescaped, so they must not contain quotes or backslashes.
QByteArray ask(const QString &requestId, const QString &agent)
{
    return QStringLiteral(R"({"decision_request":{"id":"%1","question":"Ship it?","to":"human",)"
                          R"("agent_id":"%2","options":[{"label":"Yes"},{"label":"No"}]}})")
        .arg(requestId, agent)
        .toUtf8();
}

TEST(JournalBuilder, QuestionsWaitingFollowTheRoster)
{
    // The same request id from two senders. The earlier event decides whose question it is: with
    // only claude on the roster the stranger's request is dropped, and claude's repeat does not
    // bring it back.
    const QList<CoordinationEvent> twice {
        event("q1", 1, "agent.message", "stranger", ask("r1", "stranger"), "roomA"),
        event("q2", 2, "agent.message", "claude", ask("r1", "claude"), "roomA"),
    };
    EXPECT_EQ(build(JournalWindow::Week, {}, {}, twice, {}, QSet<QString> {"claude"})
                  .needsYou.questionsWaiting,
              0);
    // Without a roster the request counts, but once, as both events carry the id "r1".
    EXPECT_EQ(build(JournalWindow::Week, {}, {}, twice).needsYou.questionsWaiting, 1);
    // An empty roster admits nobody, unlike no roster at all.
    EXPECT_EQ(
        build(JournalWindow::Week, {}, {}, twice, {}, QSet<QString> {}).needsYou.questionsWaiting,
        0);

    // Two separate questions, of which the newer has a blank room.
    const QList<CoordinationEvent> newestUnfiled {
        event("q1", 1, "agent.message", "claude", ask("r1", "claude"), "roomA"),
        event("q2", 2, "agent.message", "claude", ask("r2", "claude"), ""),
    };
    // The room is that of the newest question. When that one has none, the result is empty and
    // does not fall back to roomA of the older question.
    EXPECT_EQ(build(JournalWindow::Week, {}, {}, newestUnfiled).questionRoom, std::nullopt);
}

TEST(JournalBuilder, BlockedAndCompletedCards)
{
    // The first card has a date that cannot be read, and the last, the newest one finished, has a
    // title of blanks.
    const QList<CoordinationTask> tasks {
        card("b1", TaskStatus::Blocked, "not a date"),
        card("b2", TaskStatus::Blocked, iso(daysAgo(2))),
        card("c1", TaskStatus::Completed, iso(daysAgo(2)), "Titled"),
        card("c2", TaskStatus::Completed, iso(daysAgo(1)), "  "),
    };
    const JournalSummary summary = build(JournalWindow::Week, {}, {}, {}, tasks);
    // A card with an unreadable date still counts as blocked; it just cannot be the oldest.
    EXPECT_EQ(summary.needsYou.cardsBlocked, 2);
    EXPECT_EQ(summary.needsYou.oldestBlockedAt, daysAgo(2));
    EXPECT_EQ(summary.cardsDone.count, 2);
    // The blank title of the newer card is passed over for the newest one that can be shown.
    EXPECT_EQ(summary.cardsDone.newestTitle, "Titled");
    // The day strip counts the finished cards on their days, as the headline does.
    EXPECT_EQ(summary.producedDates, (QList<QDateTime> {daysAgo(2), daysAgo(1)}));
    // Feeds the summary's own dates to the chart, so the headline's count of cards and the chart's
    // total cannot drift apart: both are 2, for 29 and 30 March.
    const JournalShape shape
        = JournalShape::build(summary.producedDates, JournalWindow::Week, now(), berlin);
    EXPECT_EQ(shape.total, 2);
}

// --- The digest ---

TEST(JournalDigestRules, NothingGivesNoRoomsAndNoDays)
{
    EXPECT_TRUE(JournalDigest::digestRooms({}, {}).isEmpty());
    EXPECT_TRUE(JournalDigest::digestDays({}, berlin).isEmpty());
}

TEST(JournalDigestRules, RoomsGroupByTheDayOfTheirNewestOutput)
{
    // Room A has the older of its two outputs three days back; its newer one, from today, decides
    // its place. "u1" has no room and is the newest of them all.
    const QList<JournalDeliverable> items {
        output("a1", daysAgo(0, QTime(8, 0)), "A"),
        output("b1", daysAgo(1), "B"),
        output("u1", daysAgo(0, QTime(9, 0))),
        output("a2", daysAgo(3), "A"),
    };
    // The second argument counts code changes by room. C gets an entry though it has no outputs,
    // while counts of zero and below, as for D and E, add no room.
    const QList<JournalDigestRoom> rooms
        = JournalDigest::digestRooms(items, {{"C", 2}, {"D", 0}, {"E", -1}});
    QStringList order;
    for (const JournalDigestRoom &room : rooms)
        order << room.id;
    // The unfiled room stays last even though its output is the newest.
    EXPECT_EQ(order, (QStringList {"A", "B", "C", unfiledRoomID}));
    EXPECT_EQ(rooms.at(0).items.size(), 2);
    // The outputs are stated even when there are none, so the code changes do not stand alone.
    EXPECT_EQ(JournalDigest::roomCountLine(rooms.at(2).items, 2), "0 outputs · 2 code changes");

    const QList<JournalDayGroup> days = JournalDigest::digestDays(rooms, berlin);
    // The unfiled room opens a day of its own after yesterday; the room without outputs trails.
    ASSERT_EQ(days.size(), 4);
    EXPECT_EQ(days.at(0).day, now().date());
    EXPECT_EQ(days.at(1).day, now().date().addDays(-1));
    // Today appears a second time, so a day is not a unique key among the groups: the order of the
    // rooms is kept rather than merging equal days.
    EXPECT_EQ(days.at(2).day, now().date());
    EXPECT_EQ(days.at(2).rooms.first().id, unfiledRoomID);
    // A group without a day holds the rooms that have no output to take a date from.
    EXPECT_EQ(days.at(3).day, std::nullopt);
    EXPECT_EQ(days.at(3).rooms.first().id, "C");
}

TEST(JournalDigestRules, TiesOrderRoomsByIdAndKeepItemOrder)
{
    const QDateTime at = daysAgo(1);
    // Z is given first and has the same time as A, so the order of the input must not decide
    // between rooms. Within A it does: "a1" stays ahead of "a2".
    const QList<JournalDigestRoom> rooms = JournalDigest::digestRooms(
        {output("z1", at, "Z"), output("a1", at, "A"), output("a2", at, "A")}, {});
    ASSERT_EQ(rooms.size(), 2);
    EXPECT_EQ(rooms.at(0).id, "A");
    EXPECT_EQ(rooms.at(0).items.at(0).id, "a1");
    EXPECT_EQ(rooms.at(0).items.at(1).id, "a2");
}

TEST(JournalDigestRules, TheNotesFilterLeavesArtifactsOut)
{
    // Relies on the default kind of output(), which is an artifact.
    const QList<JournalDeliverable> artifacts {output("a", daysAgo(1))};
    EXPECT_TRUE(JournalDigest::digestItems(artifacts, JournalDigestFilter::Notes).isEmpty());
    EXPECT_EQ(JournalDigest::digestItems(artifacts, JournalDigestFilter::Artifacts).size(), 1);
}

// One file as its reference describes it, and whether the output also has an excerpt to fall back
// on.
struct PreviewCase
{
    const char *name;
    const char *kind;
    const char *mime;
    const char *filename;
    qint64 size;
    bool excerpt;
    JournalPreviewKind::Case expected;
};

class PreviewKinds : public testing::TestWithParam<PreviewCase>
{
};

TEST_P(PreviewKinds, FollowTheFile)
{
    const PreviewCase &c = GetParam();
    JournalDeliverable item = output("o", daysAgo(1));
    // Built by the real decoder, so the case values pass through the same reading as a stored
    // reference.
    item.artifact = ArtifactRef::fromJson(QJsonObject {{"object_id", "o"},
                                                       {"kind", c.kind},
                                                       {"mime", c.mime},
                                                       {"filename", c.filename},
                                                       {"size_bytes", c.size}});
    ASSERT_TRUE(item.artifact);
    if (c.excerpt)
        item.excerpt = QStringLiteral("The excerpt");
    const JournalPreviewKind kind = JournalDigest::previewKind(item);
    EXPECT_EQ(kind.kind, c.expected);
    // The text is checked only where the preview is text; the other kinds are judged by their kind
    // alone.
    if (c.expected == JournalPreviewKind::Case::Text)
        EXPECT_EQ(kind.text, "The excerpt");
}

// HTML needs its extension besides the type, in any case of letters: "Report.HTML" passes and
// "report" does not. A file that cannot be shown, here also HTML of 6 MiB and SVG of 300 KiB,
// falls back to its excerpt, or to nothing without one. SVG is tested before images, as its type
// also begins with "image/". A size of 0 means unknown and does not count as too large.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreviewKinds,
    testing::Values(PreviewCase {"HtmlByItsCapitalExtension", "file", "text/html; charset=utf-8",
                                 "Report.HTML", 2048, false, JournalPreviewKind::Case::Html},
                    PreviewCase {"HtmlWithoutExtensionShowsItsExcerpt", "file",
                                 "text/html; charset=utf-8", "report", 2048, true,
                                 JournalPreviewKind::Case::Text},
                    PreviewCase {"HtmlWithoutExtensionOrExcerpt", "file",
                                 "text/html; charset=utf-8", "report", 2048, false,
                                 JournalPreviewKind::Case::None},
                    PreviewCase {"SvgBeforeImage", "image", "image/svg+xml", "chart.svg", 2048,
                                 false, JournalPreviewKind::Case::Svg},
                    PreviewCase {"LargeHtml", "file", "text/html", "big.html", 6 * 1024 * 1024,
                                 true, JournalPreviewKind::Case::Text},
                    PreviewCase {"LargeSvg", "image", "image/svg+xml", "big.svg", 300 * 1024, false,
                                 JournalPreviewKind::Case::None},
                    PreviewCase {"UnknownSizeKeepsItsKind", "image", "image/svg+xml", "c.svg", 0,
                                 false, JournalPreviewKind::Case::Svg},
                    PreviewCase {"Png", "image", "image/png", "shot.png", 4096, false,
                                 JournalPreviewKind::Case::Image},
                    PreviewCase {"Pdf", "file", "application/pdf", "paper.pdf", 4096, false,
                                 JournalPreviewKind::Case::Pdf}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(JournalDigestRules, AnOutputWithoutAFileKeysSizeZero)
{
    // The key's parts are joined by "|" and the size is the fourth. An output without a file puts
    // "0" there, so the parts after it keep their places.
    EXPECT_EQ(JournalDigest::previewKey("ws", output("o", daysAgo(1)), true).split('|').at(3), "0");
}

// `expected` is optional because the function can return no excerpt, which is different from an
// empty one.
struct ExcerptCase
{
    const char *name;
    QString markdown;
    std::optional<QString> expected;
};

class PlainExcerpts : public testing::TestWithParam<ExcerptCase>
{
};

TEST_P(PlainExcerpts, AreOnePlainLine)
{
    EXPECT_EQ(JournalDigest::plainExcerpt(GetParam().markdown), GetParam().expected);
}

const QString twentyTwo = QStringLiteral("abcdefghijklmnopqrstu ");

// The limit is 220 characters, with the ellipsis on top. A longer text is cut back to its last
// space only if that space lies beyond the middle: at position 111 the cut leaves 111 letters, but
// at position 110 it would lose too much, so 110 + 1 + 109 characters stay. A fence that is never
// closed swallows the rest, and "1." counts as a list number only when no digit follows, so "1.5"
// survives.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlainExcerpts,
    testing::Values(
        ExcerptCase {"AnUnclosedFenceDropsTheRest", "Intro\n```\ncode\n---\nmore", "Intro"},
        ExcerptCase {"ARuleOutsideAFence", "One\n---\nTwo", "One Two"},
        ExcerptCase {"ANumberKeepsItsPoint", "1.5 times faster", "1.5 times faster"},
        ExcerptCase {"Exactly220", QString(220, 'a'), QString(220, 'a')},
        ExcerptCase {"221CutsWithAnEllipsis", QString(221, 'a'),
                     QString(220, 'a') + QStringLiteral("…")},
        ExcerptCase {"CutAtALateSpace", QString(111, 'a') + ' ' + QString(120, 'b'),
                     QString(111, 'a') + QStringLiteral("…")},
        ExcerptCase {"AnEarlySpaceKeepsAll220", QString(110, 'a') + ' ' + QString(120, 'b'),
                     QString(110, 'a') + ' ' + QString(109, 'b') + QStringLiteral("…")},
        ExcerptCase {"LinksBecomeTheirLabels", "See [the plan](http://x) now", "See the plan now"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(JournalDigestRules, TheExcerptReadsBodyThenExtractedText)
{
    // Content that is a plain string has no fields to read, so it gives no excerpt even though it
    // is text.
    EXPECT_EQ(JournalDigest::excerpt(JSONValue::decode(R"("just text")")), std::nullopt);
    EXPECT_EQ(JournalDigest::excerpt(JSONValue::decode(R"({"title":"x"})")), std::nullopt);
    // A body of blanks counts as missing and lets the extracted text take its place.
    EXPECT_EQ(JournalDigest::excerpt(JSONValue::decode(R"({"body":"  ","extracted_text":"Hi"})")),
              "Hi");
}

TEST(JournalDigestRules, LinkStrippingStopsAtABracketThatOpensNoLink)
{
    // A link inside the label of another is resolved too, leaving both labels and neither target.
    EXPECT_EQ(JournalDigest::stripMarkdownLinks("[a [b](u) c](v)"), "a b c");
    // The first bracket pair has no target, and stripping ends there: the real link after it stays
    // as written.
    EXPECT_EQ(JournalDigest::stripMarkdownLinks("[x] then [y](z)"), "[x] then [y](z)");
    // The same two pieces the other way round. What was replaced before the stop stays replaced.
    EXPECT_EQ(JournalDigest::stripMarkdownLinks("[y](z) then [x]"), "y then [x]");
    // A target that is never closed makes no link, so the text comes back unchanged.
    EXPECT_EQ(JournalDigest::stripMarkdownLinks("[y](z and [x"), "[y](z and [x");
}

TEST(JournalDigestRules, ABlockedOnlyBoardShowsFourLanes)
{
    // Only the id is set, as the summary of the lanes counts cards and does not read them.
    RoomBoardTask::Fields blocked;
    blocked.taskObjectId = QStringLiteral("t");
    const QList<RoomBoardColumn> columns {{"ready", "Ready", {}},
                                          {"progress", "In progress", {}},
                                          {"blocked", "Blocked", {blocked}},
                                          {"done", "Done", {}}};
    const QList<JournalBoardSummary::Lane> lanes = JournalDigest::boardSummaryLanes(columns);
    QStringList keys;
    QList<int> counts;
    for (const JournalBoardSummary::Lane &lane : lanes) {
        keys << lane.key;
        counts << lane.count;
    }
    // Lanes without cards are reported with a count of zero, so a reader can rely on four entries
    // in board order.
    EXPECT_EQ(keys, (QStringList {"ready", "progress", "blocked", "done"}));
    EXPECT_EQ(counts, (QList<int> {0, 0, 1, 0}));
}

// Fills just the target's id and type, the two fields the index test varies.
WorkPackageLinkDTO link(const QString &target, const QString &type)
{
    WorkPackageLinkDTO link;
    link.target.id = target;
    link.target.type = type;
    return link;
}

TEST(JournalDigestRules, TheFirstRoomThatLinksAnObjectKeepsIt)
{
    // A room with an empty id is skipped, so "lost" gets no entry. Links to a task or to another
    // room are left out, while a type that is not known is kept. "shared" stays with A, which
    // comes first in the list, although B links it under another type.
    const QHash<QString, QString> index = JournalDigest::linkedRoomIndex({
        {"", {link("lost", "artifact")}},
        {"A", {link("shared", "artifact"), link("card", "task"), link("room", "work_package")}},
        {"B", {link("shared", "decision"), link("odd", "never_seen")}},
    });
    EXPECT_EQ(index, (QHash<QString, QString> {{"shared", "A"}, {"odd", "B"}}));
}

// --- The chart and its phrases ---

TEST(JournalShapeRules, AWeekEndsWithToday)
{
    const JournalShape shape
        = JournalShape::build({daysAgo(0)}, JournalWindow::Week, now(), berlin);
    ASSERT_EQ(shape.days.size(), 7);
    EXPECT_EQ(shape.days.last().produced, 1);
    EXPECT_TRUE(shape.days.last().isToday);
    // Seven columns that include today begin six days back, on 25 March.
    EXPECT_EQ(shape.days.first().date, QDate(2026, 3, 25));
    EXPECT_EQ(shape.total, 1);
}

TEST(JournalShapeRules, TheDayThirtyBackCountsAsThePreviousPeriod)
{
    // Thirty columns run from 2 to 31 March, so 1 March falls just before them. The second date
    // lies in the future and is counted in neither period.
    const JournalShape shape
        = JournalShape::build({daysAgo(30), now().addDays(2)}, JournalWindow::Month, now(), berlin);
    EXPECT_EQ(shape.days.size(), 30);
    EXPECT_EQ(shape.total, 0);
    EXPECT_EQ(shape.previousTotal, 1);
}

TEST(JournalShapeRules, AllTimeBuckets)
{
    // With no dates to span, the chart falls back to thirty single days that end today.
    const JournalShape empty = JournalShape::build({}, JournalWindow::All, now(), berlin);
    ASSERT_EQ(empty.days.size(), 30);
    EXPECT_EQ(empty.days.last().date, now().date());
    EXPECT_EQ(empty.total, 0);
    EXPECT_EQ(empty.previousTotal, 0);

    // Reaching back 45 days does not fit into thirty single days, so each column covers two: 60
    // days, beginning 59 days ago.
    const JournalShape spread
        = JournalShape::build({daysAgo(45), now().addDays(3)}, JournalWindow::All, now(), berlin);
    ASSERT_EQ(spread.days.size(), 30);
    EXPECT_EQ(spread.days.first().date, now().date().addDays(-59));
    // A column carries the date of its first day. The last one covers yesterday and today, which
    // is why it is still marked as today.
    EXPECT_EQ(spread.days.last().date, now().date().addDays(-1));
    EXPECT_TRUE(spread.days.last().isToday);
    // This is the output dated three days ahead. Over the whole time it is counted in the last
    // column, while the month leaves such a date out.
    EXPECT_EQ(spread.days.last().produced, 1);
}

TEST(JournalPhrasesRules, ComparesWithThePreviousPeriod)
{
    using Pair = std::pair<QString, QString>;
    // The phrase comes in two parts. Equal counts above zero get wording of their own instead of
    // "+0 produced".
    EXPECT_EQ(JournalPhrases::periodComparison(3, 3, JournalWindow::Week),
              (Pair {"same as", " previous 7 days"}));
    EXPECT_EQ(JournalPhrases::periodComparison(4, 1, JournalWindow::Week),
              (Pair {"+3 produced", " vs previous 7 days"}));
    EXPECT_EQ(JournalPhrases::periodComparison(2, 5, JournalWindow::Month),
              (Pair {"-3 produced", " vs previous 30 days"}));
    // The whole time has no period before it, so there is no comparison whatever the numbers are.
    EXPECT_EQ(JournalPhrases::periodComparison(2, 5, JournalWindow::All), std::nullopt);
    // Nothing produced in either period: nothing to compare.
    EXPECT_EQ(JournalPhrases::periodComparison(0, 0, JournalWindow::Week), std::nullopt);
    EXPECT_EQ(JournalPhrases::periodComparison(0, 0, JournalWindow::Month), std::nullopt);
    // One empty period is still worth comparing; it takes two to drop the phrase.
    EXPECT_EQ(JournalPhrases::periodComparison(0, 2, JournalWindow::Month),
              (Pair {"-2 produced", " vs previous 30 days"}));
}

TEST(JournalPhrasesRules, QuietAndIdleLines)
{
    EXPECT_EQ(JournalPhrases::quietLine(0, 1), "quiet, but not stopped — 1 card moved");
    // As soon as the first count is above zero the stretch was not quiet, and no line is given
    // however many cards moved.
    EXPECT_EQ(JournalPhrases::quietLine(2, 5), std::nullopt);
    // Sorted by character code, which puts "amy" after both capitals.
    EXPECT_EQ(JournalPhrases::idleLine({"Zed", "amy", "Bob"}), "Bob, Zed and amy are idle");
    EXPECT_EQ(JournalPhrases::idleLine({}), std::nullopt);
}

TEST(JournalPhrasesRules, TheQuietStretchBeforeToday)
{
    // Day names come from the locale, so it is fixed here instead of taken from the machine.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    JournalShape week = JournalShape::build({daysAgo(0)}, JournalWindow::Week, now(), berlin);
    // Tuesday: six days ago was a Wednesday.
    EXPECT_EQ(JournalPhrases::quietStretch(week.days, english), "Wed–Mon");
    // The stretch runs back from yesterday to the last day with an output. With one on Sunday,
    // Monday alone is left, and the quiet days before Sunday do not count.
    week = JournalShape::build({daysAgo(2)}, JournalWindow::Week, now(), berlin);
    EXPECT_EQ(JournalPhrases::quietStretch(week.days, english), "Mon");
    week = JournalShape::build({daysAgo(1)}, JournalWindow::Week, now(), berlin);
    // An output yesterday leaves no quiet day before today, so there is no stretch to name.
    EXPECT_EQ(JournalPhrases::quietStretch(week.days, english), std::nullopt);
}

} // namespace journal_rules_test

/*
 * Checks the rules that decide what needs a person's attention and where the program takes them.
 * Approval deadlines, decision races and push routes are tables that map one input to one result.
 * PermissionTriage merges permission requests with coordinator notes into one ordered list, and
 * RecycleCue reduces notes to the latest time for an agent. Time-dependent rules receive the
 * instant to measure from as an argument, and the helpers build their timestamps around the same
 * fixed one.
 */
#include "tallowin_kit/approvals.h"
#include "tallowin_kit/permission_triage.h"
#include "tallowin_kit/push_routing.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace attention_rules_test {

using namespace std::chrono_literals;

using namespace TallowinKit;
using Deadline = ApprovalDeadline::State;
using Item = PermissionTriage::Item;

namespace {

// A fixed instant lets the cases sit exactly on a limit, such as 120 seconds, without depending on
// the clock. It is in UTC, which stamp relies on.
const QDateTime now = QDateTime::fromString("2026-03-01T12:00:00Z", Qt::ISODate);

// Milliseconds are written out so that 120.5 seconds stays distinct from 120: it gives
// 12:02:00.500. The final Z is literal text, correct only because the base time is UTC.
QString stamp(double secondsAfterNow)
{
    return now.addMSecs(qint64(secondsAfterNow * 1000)).toString("yyyy-MM-ddTHH:mm:ss.zzzZ");
}

// The defaults give a request that triage accepts as answerable, so a test spells out only what
// should rule it out.
PermissionRequest request(const QString &id, const QString &agent,
                          const QString &effective = QStringLiteral("pending"), bool audit = false)
{
    PermissionRequest r;
    r.id = id;
    r.agent_id = agent;
    r.action = QStringLiteral("Bash");
    r.effective_status = effective;
    r.audit = audit;
    return r;
}

// A negative secondsAgo puts the note in the future. The payload carries its five members even
// when they are empty, so these tests cover empty values, not absent ones.
CoordinationEvent coordinatorNote(const QString &kind, const QString &target, double secondsAgo,
                                  const QString &text = {}, bool fault = false,
                                  QStringList codes = {})
{
    CoordinationEvent e;
    // Notes share this ID, so tests have to tell them apart by agent, text or time.
    e.id = QStringLiteral("evt_note");
    e.topic = QStringLiteral("agent.message");
    e.type = QStringLiteral("coordinator.note");
    e.source = QStringLiteral("coordinator");
    e.created_at = stamp(-secondsAgo);
    JSONValue::Array findings;
    // Codes are wrapped as objects with a "code" member, the shape in which triage finds
    // "tool_usage_limit".
    for (const QString &code : codes)
        findings.append(JSONValue::object({{"code", JSONValue::string(code)}}));
    e.payload = JSONValue::object({{"kind", JSONValue::string(kind)},
                                   {"text", JSONValue::string(text)},
                                   {"target_agent_id", JSONValue::string(target)},
                                   {"fault", JSONValue::boolean(fault)},
                                   {"findings", JSONValue::array(findings)}});
    return e;
}

// Keeps the list's order, so comparing the result checks the sorting as well as the content.
QStringList ids(const QList<Item> &items)
{
    QStringList out;
    for (const Item &item : items)
        out << item.id();
    return out;
}

} // namespace

struct DeadlineCase
{
    const char *name;
    // An absent expiry and one that can't be parsed both end as Deadline::none, which is not
    // urgent and reads "Waiting on you".
    std::optional<QString> expiresAt;
    Deadline state;
    bool urgent;
    QString label;
};

class Deadlines : public ::testing::TestWithParam<DeadlineCase>
{
};

TEST_P(Deadlines, ReadTheExpiryAgainstNow)
{
    // The state is worked out once, and urgency and label are read from it, so neither needs the
    // clock.
    const Deadline state = ApprovalDeadline::state(GetParam().expiresAt, now);
    EXPECT_EQ(state, GetParam().state);
    EXPECT_EQ(ApprovalDeadline::isUrgent(state), GetParam().urgent);
    EXPECT_EQ(ApprovalDeadline::label(state), GetParam().label);
}

// A deadline is urgent up to and including 120 seconds; at 120.5 it no longer is, though the label
// still says 2m because minutes are cut, not rounded. At zero seconds it has already lapsed, and a
// lapsed deadline stays urgent.
INSTANTIATE_TEST_SUITE_P(
    Tables, Deadlines,
    ::testing::Values(
        DeadlineCase {"NinetySeconds", stamp(90), Deadline::pending(90s), true,
                      "Denied in 1m if nobody answers"},
        DeadlineCase {"AtTheUrgentLimit", stamp(120), Deadline::pending(120s), true,
                      "Denied in 2m if nobody answers"},
        DeadlineCase {"JustPastTheUrgentLimit", stamp(120.5), Deadline::pending(120.5s), false,
                      "Denied in 2m if nobody answers"},
        DeadlineCase {"Now", stamp(0), Deadline::lapsed(), true,
                      "Denied \u2014 nobody answered in time"},
        DeadlineCase {"Past", stamp(-10), Deadline::lapsed(), true,
                      "Denied \u2014 nobody answered in time"},
        DeadlineCase {"Absent", std::nullopt, Deadline::none(), false, "Waiting on you"},
        DeadlineCase {"Unreadable", "tomorrow", Deadline::none(), false, "Waiting on you"}),
    [](const auto &info) { return std::string(info.param.name); });

struct DurationCase
{
    const char *name;
    double seconds;
    QString text;
};

class ShortDurations : public ::testing::TestWithParam<DurationCase>
{
};

TEST_P(ShortDurations, UseSecondsThenMinutes)
{
    // Seconds are cut to whole ones and, from 60 on, to whole minutes; there is no hour unit, so
    // 7200 gives "120m". Negative and NaN input give "0s". Infinity still gives a finite number,
    // as converting it directly to an integer would be undefined.
    EXPECT_EQ(ApprovalDeadline::shortDuration(GetParam().seconds), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, ShortDurations,
    ::testing::Values(DurationCase {"AlmostAMinute", 59.9, "59s"},
                      DurationCase {"OneMinute", 60, "1m"},
                      DurationCase {"AlmostAnHour", 3599, "59m"},
                      DurationCase {"TwoHours", 7200, "120m"}, DurationCase {"Negative", -3, "0s"},
                      DurationCase {"NotANumber", std::nan(""), "0s"},
                      DurationCase {"Infinite", INFINITY, "153333333333333333m"}),
    [](const auto &info) { return std::string(info.param.name); });

struct RaceCase
{
    const char *name;
    APIError error;
    ApprovalRaceOutcome outcome;
};

class DecisionRaces : public ::testing::TestWithParam<RaceCase>
{
};

TEST_P(DecisionRaces, AreToldApartFromRealFailures)
{
    // Both the kind of error and the exact code count: a server error with "already_decided" is a
    // lost race, but a forbidden error with the same code, or a server error with other capitals,
    // is a real failure.
    EXPECT_EQ(ApprovalRace::outcome(GetParam().error), GetParam().outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, DecisionRaces,
    ::testing::Values(
        RaceCase {"AlreadyDecided", APIError::server("already_decided", "m", "r"),
                  ApprovalRaceOutcome::AlreadyDecided},
        RaceCase {"Expired", APIError::server("expired", "m", "r"), ApprovalRaceOutcome::Expired},
        RaceCase {"CapitalisedCode", APIError::server("Already_Decided", "m", "r"),
                  ApprovalRaceOutcome::RealFailure},
        RaceCase {"OtherServerCode", APIError::server("boom", "m", "r"),
                  ApprovalRaceOutcome::RealFailure},
        RaceCase {"ForbiddenWithTheCode", APIError::forbidden("already_decided", "r"),
                  ApprovalRaceOutcome::RealFailure},
        RaceCase {"NotFound", APIError::notFound("r"), ApprovalRaceOutcome::RealFailure}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PermissionTriage, OnlyPendingNonAuditRequestsAreAnswerable)
{
    // Request 41 is pending but marked as audit, and 43 is already approved, so only 42 remains.
    const auto items
        = PermissionTriage::items({request("41", "codex", "pending", true), request("42", "claude"),
                                   request("43", "cursor", "approved")},
                                  {}, now);
    EXPECT_EQ(ids(items), QStringList {"req:42"});
    // The ID alone wouldn't show that the item carries the whole request, so the item is compared
    // too.
    EXPECT_EQ(items[0], Item::answerable(request("42", "claude")));
}

struct NoteWindowCase
{
    const char *name;
    double secondsAgo;
    bool used;
};

class TriageWindow : public ::testing::TestWithParam<NoteWindowCase>
{
};

TEST_P(TriageWindow, KeepsNotesUpToTheWindow)
{
    // The limit of 1200 seconds is inclusive. A note even one second ahead of now is dropped.
    const auto items = PermissionTriage::items(
        {}, {coordinatorNote("permission_pending", "codex", GetParam().secondsAgo)}, now);
    EXPECT_EQ(ids(items), GetParam().used ? QStringList {"mac:codex"} : QStringList {});
}

INSTANTIATE_TEST_SUITE_P(Tables, TriageWindow,
                         ::testing::Values(NoteWindowCase {"AtTheWindow", 1200, true},
                                           NoteWindowCase {"PastTheWindow", 1201, false},
                                           NoteWindowCase {"FromTheFuture", -1, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PermissionTriage, AtYourComputerItems)
{
    // Codex-MCP and codex count as one agent, so the open request hides the codex note. Claude
    // keeps its newer note, and cursor, with two of equal age, the one listed first. A diagnostic
    // needs both the fault flag and the tool_usage_limit code, which rules out gemini and grok.
    // Notes aimed at "all" or "human" name no single agent and are skipped.
    const auto items = PermissionTriage::items(
        {request("42", "Codex-MCP")},
        {coordinatorNote("permission_pending", "codex", 60, "codex waits"),
         coordinatorNote("permission_pending", "claude", 300, "older"),
         coordinatorNote("permission_pending", "claude", 60, "newer"),
         coordinatorNote("permission_pending", "cursor", 200, "first"),
         coordinatorNote("permission_pending", "cursor", 200, "second"),
         coordinatorNote("diagnostic", "ollama", 100, "", true, {"tool_usage_limit"}),
         coordinatorNote("diagnostic", "gemini", 100, "", false, {"tool_usage_limit"}),
         coordinatorNote("diagnostic", "grok", 100, "", true, {"other"}),
         coordinatorNote("permission_pending", "all", 10),
         coordinatorNote("permission_pending", "human", 10)},
        now);
    // Answerable requests come first, then notes from oldest to newest: cursor at 200 seconds,
    // ollama at 100, claude at 60. Claude is placed by the note it kept; by its 300-second note it
    // would come before cursor.
    EXPECT_EQ(items,
              (QList<Item> {
                  Item::answerable(request("42", "Codex-MCP")),
                  Item::atYourMac("cursor", "first"),
                  Item::atYourMac("ollama",
                                  "An agent is stuck at a prompt only you can "
                                  "clear at your computer."),
                  Item::atYourMac("claude", "newer"),
              }));
}

TEST(PermissionTriage, NotePromptFallsBackToItsText)
{
    PermissionTriage::Note note {"permission_pending", "", "codex", false, {}, now};
    EXPECT_EQ(PermissionTriage::notePrompt(note),
              (QList<std::pair<QString, QString>> {
                  {"codex",
                   "An agent is waiting for a permission you can only grant at your "
                   "computer."}}));
    // Only an empty text triggers the standard sentence. A single space counts as text and is
    // shown unchanged.
    note.text = " ";
    EXPECT_EQ(PermissionTriage::notePrompt(note)[0].second, " ");
    // The kind decides whether there is a prompt at all, so the remaining text doesn't matter
    // here.
    note.kind = "checkin";
    EXPECT_TRUE(PermissionTriage::notePrompt(note).isEmpty());
}

struct DestinationCase
{
    const char *name;
    std::optional<QString> reason;
    PushDestination destination;
};

class PushDestinations : public ::testing::TestWithParam<DestinationCase>
{
};

TEST_P(PushDestinations, FollowTheReason)
{
    // Only the exact reasons "mention" and "blocked_work" lead to Rooms. Anything else, including
    // no reason, an unknown one or "Mention" with a capital, falls back to Attention.
    EXPECT_EQ(PushRouter::destination(GetParam().reason), GetParam().destination);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, PushDestinations,
    ::testing::Values(DestinationCase {"Mention", "mention", PushDestination::Rooms},
                      DestinationCase {"BlockedWork", "blocked_work", PushDestination::Rooms},
                      DestinationCase {"Approval", "approval_needed", PushDestination::Attention},
                      DestinationCase {"Decision", "decision_needed", PushDestination::Attention},
                      DestinationCase {"Absent", std::nullopt, PushDestination::Attention},
                      DestinationCase {"Digest", "digest", PushDestination::Attention},
                      DestinationCase {"CapitalMention", "Mention", PushDestination::Attention}),
    [](const auto &info) { return std::string(info.param.name); });

struct PushResolveCase
{
    const char *name;
    std::optional<QString> workspace;
    // Tells an unknown workspace from a list that hasn't arrived yet: with the list loaded, "w2"
    // opens without a workspace, while before loading even "w1" has to wait.
    bool loaded;
    PushRouteResolution resolution;
};

class PushResolution : public ::testing::TestWithParam<PushResolveCase>
{
};

TEST_P(PushResolution, OpensInAKnownWorkspaceOrWaits)
{
    // The reason stays "mention" throughout, so the destination is Rooms and only the workspace
    // handling varies. A route with an empty or absent workspace has nothing to wait for and opens
    // at once, even before loading.
    const PushRoute route {GetParam().workspace, "perm_1", "room_1", "mention"};
    EXPECT_EQ(PushRouter::resolve(route, {"w1"}, GetParam().loaded), GetParam().resolution);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, PushResolution,
    ::testing::Values(
        PushResolveCase {"Known", "w1", true,
                         PushRouteResolution::open(PushDestination::Rooms, "w1")},
        PushResolveCase {"Unknown", "w2", true,
                         PushRouteResolution::open(PushDestination::Rooms, std::nullopt)},
        PushResolveCase {"NotLoaded", "w1", false, PushRouteResolution::waitForWorkspaces()},
        PushResolveCase {"EmptyWhileNotLoaded", "", false,
                         PushRouteResolution::open(PushDestination::Rooms, std::nullopt)},
        PushResolveCase {"Absent", std::nullopt, false,
                         PushRouteResolution::open(PushDestination::Rooms, std::nullopt)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RecycleCue, KeepsTheNewestCuePerAgent)
{
    // The smallest age in the list belongs to a note whose time can't be parsed. It must be left
    // out, not treated as newest.
    auto unreadable = coordinatorNote("context_recycle", "codex", 5);
    unreadable.created_at = "later";
    const auto cues = RecycleCue::latest({coordinatorNote("context_recycle", " Claude ", 50),
                                          coordinatorNote("context_recycle", "claude", 20),
                                          coordinatorNote("context_recycle", "CLAUDE", 90),
                                          coordinatorNote("context_recycle", "  ", 5),
                                          coordinatorNote("checkin", "cursor", 5), unreadable});
    // Names are trimmed and lowercased before grouping, so the three spellings of Claude at 50, 20
    // and 90 seconds become one key with the 20-second time. A target of only spaces is dropped,
    // as is a note of another kind.
    EXPECT_EQ(cues, (QHash<QString, QDateTime> {{"claude", now.addSecs(-20)}}));
}

TEST(RecycleCue, ShowsForTwoMinutes)
{
    // The limit is inclusive: 120 seconds still shows, 121 doesn't.
    EXPECT_TRUE(RecycleCue::isShowing(now.addSecs(-120), false, now));
    EXPECT_FALSE(RecycleCue::isShowing(now.addSecs(-121), false, now));
    // Unlike triage, a cue stamped ahead of now still shows.
    EXPECT_TRUE(RecycleCue::isShowing(now.addSecs(30), false, now));
    // A true second argument hides the cue however recent it is.
    EXPECT_FALSE(RecycleCue::isShowing(now.addSecs(-1), true, now));
    EXPECT_FALSE(RecycleCue::isShowing(std::nullopt, false, now));
    EXPECT_EQ(RecycleCue::label, "Refreshing context\u2026");
}

} // namespace attention_rules_test

// What a participant row shows and offers: the work readout, the texts under the name, the
// menus' items, the coordinator item and the seat the room's coordinator is stored under.
#include "coordination/participants/participant_row_rules.h"

#include "roster_agents.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace participant_row_rules_test {

namespace {

using ParticipantWorkReadout::Tint;
using Does = ParticipantMenuItem::Does;

// The headline is set to a word that no expected readout contains, so a readout that took its
// title from the line instead of the wording passed to make would fail. Passing std::nullopt
// leaves out the elapsed time, and with it the " · 12s" part of the title.
AgentActivityLine::Line line(std::optional<QString> elapsed = "12s")
{
    AgentActivityLine::Line result;
    result.headline = "ignored";
    result.elapsed = std::move(elapsed);
    return result;
}

// One activity line with the results of all three functions that read it, so the readout, its
// detail flag and the overrun flag are checked against the same input.
struct ReadoutCase
{
    const char *name;
    AgentActivityLine::Line line;
    ParticipantWorkReadout::Readout expected;
    // True in the cases whose readout has a task, status or fill beyond the title; the plain
    // "fresh" line has none.
    bool hasDetail;
    // Follows what the status ends up saying, not whether horizonOverrun is set: a stale line with
    // an overrun expects false.
    bool overrun;
};

// Flattens a menu to its titles and writes a dash for each divider, so one list comparison covers
// the wording, the order and where the dividers stand.
QStringList titles(const QList<ParticipantMenuItem> &items)
{
    QStringList result;
    for (const ParticipantMenuItem &item : items)
        result << (item.does == Does::Divider ? QStringLiteral("—") : item.title);
    return result;
}

} // namespace

TEST(ParticipantWorkReadout, ReadsTheActivityLineAsTitleTintTaskAndStatus)
{
    auto fresh = line();
    auto stepStale = line();
    stepStale.step = "Running tests";
    stepStale.isStale = true;
    // Copied from the stale line so that both flags are set. The background wording must replace
    // "no update yet" while the tint stays Stalled.
    auto staleAwaiting = stepStale;
    staleAwaiting.isAwaitingBackgroundTask = true;
    auto overrun = line();
    overrun.horizonOverrun = "past its 10m horizon";
    // Staleness outranks the overrun: the status turns from "past its 10m horizon" to "no update
    // yet", the tint from Active to Stalled, and the overrun flag goes back to false.
    auto overrunStale = overrun;
    overrunStale.isStale = true;
    // This line still carries "12s" and a step, yet neither may appear: an unobserved agent keeps
    // its task and the bare title, since time and step can't be vouched for.
    auto unobserved = line();
    unobserved.isUnobserved = true;
    unobserved.task = "Parser";
    unobserved.step = "hidden";
    // Without an elapsed time the title is the bare wording, with no separator left hanging, and
    // the fill of 40 reaches the readout unchanged.
    auto horizon = line(std::nullopt);
    horizon.horizonFill = 40;
    horizon.task = "Parser";
    const QList<ReadoutCase> cases {
        {"fresh", fresh, {"Working… · 12s", Tint::Active, {}, {}, {}}, false, false},
        {"step and stale",
         stepStale,
         {"Working… · 12s", Tint::Stalled, {}, "Running tests · no update yet", {}},
         true,
         false},
        {"background wording wins",
         staleAwaiting,
         {"Working… · 12s", Tint::Stalled, {}, "Running tests · waiting on a background task", {}},
         true,
         false},
        {"overrun alone",
         overrun,
         {"Working… · 12s", Tint::Active, {}, "past its 10m horizon", {}},
         true,
         true},
        {"overrun and stale",
         overrunStale,
         {"Working… · 12s", Tint::Stalled, {}, "no update yet", {}},
         true,
         false},
        {"unobserved", unobserved, {"Working…", Tint::LostSight, "Parser", {}, {}}, true, false},
        {"horizon", horizon, {"Working…", Tint::Active, "Parser", {}, 40}, true, false},
    };
    for (const ReadoutCase &c : cases) {
        const auto readout = ParticipantWorkReadout::make(c.line, "Working…");
        EXPECT_EQ(readout, c.expected) << c.name;
        EXPECT_EQ(ParticipantWorkReadout::hasDetail(readout, c.line), c.hasDetail) << c.name;
        EXPECT_EQ(ParticipantWorkReadout::overrun(c.line), c.overrun) << c.name;
    }
}

TEST(ParticipantRowText, RolesLeaveTheCoordinatorOutAndUseTheTableOnlyForExactKeys)
{
    EXPECT_EQ(ParticipantRowText::rolesLine(std::nullopt), std::nullopt);
    // A list holding just the coordinator role gives no line at all, not an empty "Roles: ".
    EXPECT_EQ(ParticipantRowText::rolesLine(QStringList {"Coordinator"}), std::nullopt);
    // The table lookup is case-sensitive: "qa" finds "QA / Test Automation", while "QA" misses and
    // is recased to "Qa", as "ux lead" becomes "Ux Lead". The coordinator role is dropped in
    // either case, here and in the check above.
    EXPECT_EQ(ParticipantRowText::rolesLine(QStringList {"qa", "coordinator", "ux lead", "QA"}),
              "Roles: QA / Test Automation, Ux Lead, Qa");
}

TEST(ParticipantRowText, ContextFiguresFromTheUsageReading)
{
    using Figures = ParticipantRowText::ContextFigures;
    EXPECT_EQ(ParticipantRowText::contextFigures(std::nullopt), Figures {});
    AgentUsageReading empty;
    EXPECT_EQ(ParticipantRowText::contextFigures(empty), Figures {});
    AgentUsageReading tokens;
    // The third figure is not counted: 1000 + 200 + 300 = 1500 gives "1.5K". Its size is chosen so
    // that including it by mistake would change the text visibly.
    tokens.lifetime = {1000, 200, 999999, 300};
    EXPECT_EQ(ParticipantRowText::contextFigures(tokens),
              (Figures {"1.5K", "1.5K tokens used", ", 1.5K tokens"}));
    AgentUsageReading filled = tokens;
    // 76000 of 200000 is 38% used, so 62% is available. With a context reading the caption and the
    // last text switch from tokens to the percentage, and the middle text shows both.
    filled.context = ContextFill {76000, 200000};
    EXPECT_EQ(ParticipantRowText::contextFigures(filled),
              (Figures {"62%", "Context 76K / 200K · 62% available  ·  1.5K tokens used",
                        ", 62% context available"}));
    AgentUsageReading noWindow;
    // A window of zero must not be divided by; it reads as fully available.
    noWindow.context = ContextFill {0, 0};
    EXPECT_EQ(ParticipantRowText::contextFigures(noWindow).caption, "100%");
}

TEST(ParticipantRowText, PresenceAndCheckInOfRemoteAndLocalAgents)
{
    // A fixed UTC clock is passed in, so the ages below don't depend on when or where the test
    // runs.
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    DiscussionAgent local {.effectiveStatus = "offline"};
    EXPECT_EQ(ParticipantRowText::presenceLabel(local, now), "Offline");
    // The effective status is still "offline", but a readable last-seen time takes over the label:
    // 11:55 to 12:00 is 5 minutes.
    local.lastSeenAt = "2026-03-01T11:55:00.000Z";
    EXPECT_EQ(ParticipantRowText::presenceLabel(local, now), "Active 5m ago");
    // A time that can't be parsed counts as no time, and the label falls back to the status.
    local.lastSeenAt = "not a time";
    EXPECT_EQ(ParticipantRowText::presenceLabel(local, now), "Offline");
    EXPECT_EQ(ParticipantRowText::remoteCheckInText(local, now), std::nullopt);

    DiscussionAgent remote {.remote = DiscussionAgent::Remote {"room", std::nullopt, "active"}};
    EXPECT_EQ(ParticipantRowText::presenceLabel(remote, now), "Checks in on its own");
    EXPECT_EQ(ParticipantRowText::remoteCheckInText(remote, now), "Hasn't checked in yet");
    remote.remote->lastCheckedInAt = "2026-03-01T10:00:00.000Z";
    EXPECT_EQ(ParticipantRowText::remoteCheckInText(remote, now), "Last checked in 2h ago");
    // An unreadable check-in differs from a missing one: it shows a dash, because something was
    // recorded, rather than "Hasn't checked in yet".
    remote.remote->lastCheckedInAt = "garbage";
    EXPECT_EQ(ParticipantRowText::remoteCheckInText(remote, now), "Last checked in —");
    // The revoked state decides before the check-in time is looked at, so the check-in text
    // disappears although lastCheckedInAt is still set.
    remote.remote->state = "revoked";
    EXPECT_EQ(ParticipantRowText::presenceLabel(remote, now), "Disconnected");
    EXPECT_EQ(ParticipantRowText::remoteCheckInText(remote, now), std::nullopt);
}

TEST(ParticipantMenus, ControlsItemsFollowTheConsolePauseAndContextReading)
{
    EXPECT_EQ(titles(ParticipantMenus::controlsItems(false, false, false, std::nullopt)),
              (QStringList {"Pause", "—", "Restart", "Shutdown"}));
    // With every flag set and a refresh title given, all the optional items appear. The first flag
    // brings in the console item; the refresh item comes from the title alone and is left out for
    // std::nullopt, as the list above shows.
    const auto full
        = ParticipantMenus::controlsItems(true, true, true, "Refresh Context (42% used)");
    EXPECT_EQ(titles(full),
              (QStringList {"Hide Console", "Resume", "—", "Refresh Context (42% used)", "Restart",
                            "Shutdown"}));
    EXPECT_EQ(full.first().action, ParticipantMenuAction::ToggleTerminal);
    // Index 3 because the divider takes index 2; a new item ahead of it would shift this check.
    EXPECT_EQ(full[3].action, ParticipantMenuAction::RefreshContext);
    EXPECT_TRUE(full.last().destructive);
    EXPECT_EQ(full.last().action, ParticipantMenuAction::Shutdown);
    EXPECT_EQ(titles(ParticipantMenus::controlsItems(true, false, false, std::nullopt)).first(),
              "Show Console");

    // 416 of 1000 is 41.6%, which tells rounding (42) from cutting off (41). The title needs both
    // a fill and a kind that supports refreshing, and the kind is matched without regard to case.
    const ContextFill fill {416, 1000};
    EXPECT_EQ(ParticipantMenus::refreshContextTitle("claude", fill), "Refresh Context (42% used)");
    EXPECT_EQ(ParticipantMenus::refreshContextTitle("Codex", fill), "Refresh Context (42% used)");
    EXPECT_EQ(ParticipantMenus::refreshContextTitle("antigravity", fill), std::nullopt);
    EXPECT_EQ(ParticipantMenus::refreshContextTitle("claude", std::nullopt), std::nullopt);
    EXPECT_EQ(ParticipantMenus::refreshContextTitle(std::nullopt, fill), std::nullopt);
}

TEST(ParticipantMenus, RowAndFaceMenusKeepTheirDividersAroundOptionalItems)
{
    // The same inputs go through both menu builders, so the row menu and the shorter face menu
    // can't drift apart unnoticed.
    struct MenuCase
    {
        const char *name;
        ParticipantMenus::RowMenuInputs inputs;
        QStringList row;
        QStringList face;
    };
    AgentRowState::Inputs offline;
    offline.canLaunch = true;
    // Still launchable, so it is the waking flag alone that takes Start away.
    AgentRowState::Inputs waking = offline;
    waking.isWaking = true;
    AgentRowState::Inputs online;
    online.isOnline = true;
    // Busy and server-hosted both start from the online state, which on its own offers Restart;
    // each shows one condition that removes it.
    AgentRowState::Inputs busy = online;
    busy.busyLabel = "Restarting…";
    AgentRowState::Inputs hosted = online;
    hosted.isServerHosted = true;
    // Paused before a quit: its Resume starts it, and nothing else.
    AgentRowState::Inputs pausedOffline = offline;
    pausedOffline.isPaused = true;
    // The row menu keeps its three dividers even when nothing stands between them, and the face
    // menu keeps its one. Start and Resume appear in both menus, while Restart, Copy Log and the
    // bug report belong to the row menu alone, so the face of an online agent begins with the
    // divider.
    const QList<MenuCase> cases {
        {"bare",
         {offline, false, false, {}, false},
         {"—", "—", "—", "Report this as a bug"},
         {"—"}},
        {"start",
         {offline, true, true, "Set as Coordinator", false},
         {"Start", "—", "Set as Coordinator", "—", "—", "Report this as a bug"},
         {"Start", "—", "Set as Coordinator"}},
        {"waking", {waking, true, true, {}, false}, {"—", "—", "—", "Report this as a bug"}, {"—"}},
        {"restart and copy log",
         {online, true, true, "Remove as Coordinator", true},
         {"Restart", "—", "Remove as Coordinator", "—", "Copy Log", "—", "Report this as a bug"},
         {"—", "Remove as Coordinator"}},
        {"busy", {busy, true, true, {}, false}, {"—", "—", "—", "Report this as a bug"}, {"—"}},
        {"server hosted",
         {hosted, true, true, {}, false},
         {"—", "—", "—", "Report this as a bug"},
         {"—"}},
        {"paused offline",
         {pausedOffline, true, true, {}, false},
         {"Resume", "—", "—", "—", "Report this as a bug"},
         {"Resume", "—"}},
    };
    for (const MenuCase &c : cases) {
        EXPECT_EQ(titles(ParticipantMenus::rowContextItems(c.inputs)), c.row) << c.name;
        EXPECT_EQ(titles(ParticipantMenus::faceItems(c.inputs)), c.face) << c.name;
    }
    // The checks from here on pick cases by position: 3 is "restart and copy log", 1 is "start"
    // and the last is "paused offline". Insert or reorder cases with that in mind.
    const auto restart = ParticipantMenus::rowContextItems(cases[3].inputs).first();
    EXPECT_EQ(restart.action, ParticipantMenuAction::Restart);
    EXPECT_EQ(ParticipantMenus::rowContextItems(cases[1].inputs).first().does, Does::Wake);
    // Resume on a paused offline agent goes through the pause toggle, not through the Wake entry
    // that Start uses.
    EXPECT_EQ(ParticipantMenus::rowContextItems(cases.last().inputs).first().action,
              ParticipantMenuAction::TogglePause);
}

TEST(CoordinatorAssignment, EligibleKindsAndTheItemsLabel)
{
    struct KindCase
    {
        std::optional<QString> kind;
        bool embedded;
        bool eligible;
    };
    // Kinds are trimmed and compared without case, so " Codex " passes. The embedded flag doesn't
    // rescue "remote", an absent kind is refused, and "mlx" is checked with the flag set.
    const QList<KindCase> cases {
        {"claude", false, true},  {" Codex ", false, true}, {"ollama", false, false},
        {"openai", false, false}, {"mlx", true, true},      {"tallowin", false, true},
        {"remote", false, false}, {"remote", true, false},  {std::nullopt, false, false},
    };
    for (const KindCase &c : cases)
        EXPECT_EQ(
            CoordinatorAssignment::isEligible(rosterAgent("a", {}, {.kind = c.kind}), c.embedded),
            c.eligible)
            << c.kind.value_or("none").toStdString();

    // The two ids are compared in canonical form: "claude-code" and "Claude" name the same agent,
    // so the item offers removal. With no id on the first side there is nothing to remove.
    EXPECT_EQ(CoordinatorAssignment::itemTitle("claude-code", "Claude"), "Remove as Coordinator");
    EXPECT_EQ(CoordinatorAssignment::itemTitle("codex", "claude"), "Set as Coordinator");
    EXPECT_EQ(CoordinatorAssignment::itemTitle(std::nullopt, "claude"), "Set as Coordinator");
}

TEST(SeatedAgentID, TheRoomsSeatHolderOfTheClickedAgentsPersonaComparedCanonically)
{
    // The unit separator joins the two halves of a seat key, persona first and room second. It
    // doesn't occur in ordinary names, so the halves can be told apart.
    const QChar us(0x1F);
    // The seats cover a padded holder, which must come back trimmed, a holder of blanks, which
    // counts as nobody, and a key with both halves empty, which must not lead to a seat.
    const QList<QPair<QString, QString>> seats {
        {QString("lead") + us + "team-1", "claude"},
        {QString("lead") + us + "room-a", "  claude-room-a  "},
        {QString("dev") + us + "room-b", "codex"},
        {QString("dev") + us + "room-a", "   "},
        {QString(us), "cursor"},
    };
    // Two lookups: "claude" is found under lead in team-1, which gives the persona lead; the seat
    // lead in room-a then names "claude-room-a".
    EXPECT_EQ(seatedAgentID("claude", "room-a", seats), "claude-room-a");
    // An alias of the seated agent finds the same seat.
    EXPECT_EQ(seatedAgentID("claude-code", "room-a", seats), "claude-room-a");
    // From here on each lookup fails at a different point and the clicked id comes back unchanged:
    // no room, no lead seat in room-z, a blank dev seat in room-a, a key without persona, and an
    // agent with no seat at all.
    EXPECT_EQ(seatedAgentID("claude", "", seats), "claude");
    EXPECT_EQ(seatedAgentID("claude", "room-z", seats), "claude");
    EXPECT_EQ(seatedAgentID("codex", "room-a", seats), "codex");
    EXPECT_EQ(seatedAgentID("cursor", "room-a", seats), "cursor");
    EXPECT_EQ(seatedAgentID("gemini", "room-a", seats), "gemini");
}

} // namespace participant_row_rules_test

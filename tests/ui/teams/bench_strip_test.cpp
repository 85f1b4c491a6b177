// A team page's bench over a saved-teams store, a roster and real settings: the candidates,
// the group-by and bench tabs under real clicks, drops of member and bench texts as real drag
// events, the managed seat row, the compare rows with their contracts and sort, and the add
// controls. With TALLOWIN_SCREENSHOT_DIR set it saves the bench grouped by function and by
// readiness, a contract open and the managed seat row, in both schemes.
#include "foundation/user_defaults.h"
#include "manual_clock.h"
#include "quiet_roster_parts.h"
#include "realtime/workspace_roster_store.h"
#include "screenshots.h"
#include "task_runner.h"
#include "teams/personas/builtin_personas.h"
#include "teams/recipe_store.h"
#include "test_environment.h"
#include "ui/kit/controls.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/theme.h"
#include "ui/teams/bench/bench_add_control.h"
#include "ui/teams/bench/bench_compare_view.h"
#include "ui/teams/bench/managed_seat_row.h"
#include "ui/teams/bench/team_bench_strip.h"

#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace bench_strip_test {

using TestSupport::processEventsFor;

namespace {

// The saved teams the bench is ranked by.
class SavedTeamsStore final : public PersonaReading
{
public:
    QList<SavedTeam> savedTeams() const override { return teams; }
    void setTeams(QList<SavedTeam> next)
    {
        // The list is replaced before the signal goes out, so a listener that reads savedTeams()
        // in its slot gets the new teams.
        teams = std::move(next);
        Q_EMIT savedTeamsChanged();
    }
    // Writing here directly tells nobody, which is enough before a strip exists; afterwards a
    // change has to go through setTeams().
    QList<SavedTeam> teams;
};

// Builds a persona whose id is also its name, which keeps the expected orders readable. One with
// no kind and the default model still counts as Claude, as "Zed (Claude)" in the contract test
// shows.
AgentRecipe persona(const QString &id, const QString &role, std::optional<QString> kind = {},
                    const QString &model = QStringLiteral("claude-opus-4"))
{
    // Every persona gets the same fallback model, even a Codex one, and its text holds markup so
    // that the plain-text check on the compare view has something that could be rendered.
    return AgentRecipe {.id = id,
                        .name = id,
                        .role = role,
                        .tagline = role + QStringLiteral(" on call"),
                        .avatar = 1,
                        .colorHex = QStringLiteral("#3B82F6"),
                        .model = ModelSpec {model, QStringLiteral("claude-sonnet-4")},
                        .persona = QStringLiteral("Be <b>useful</b>."),
                        .strength = QStringLiteral("Care"),
                        .kind = std::move(kind)};
}

// Two tools are ready and two are not, for different reasons. A persona on Cursor therefore has
// two other tools to run on, which leads to the warning menu and not to a direct re-cast.
const CLIReadinessMap readyHere {{"claude", CLIReadiness::Ready},
                                 {"codex", CLIReadiness::Ready},
                                 {"cursor", CLIReadiness::SignedOut},
                                 {"antigravity", CLIReadiness::Missing}};

// The bench is tested without the program: saved teams come from a plain list, the roster from
// quiet parts with a manual clock, and the settings from a file in a temporary folder.
class BenchStrip : public testing::Test
{
protected:
    BenchStrip()
        : defaults(dir.filePath("defaults.conf"))
    {
        // The blank in the id is deliberate: object names carry it as "night-shift", so the
        // lookups in these tests also check that conversion.
        team = SavedTeam {.id = "night shift", .name = "Night Shift", .leadRecipeId = "lead"};
        team.memberRecipeIds = {"member"};
        store.teams = {team};
    }

    // Gives each test a visible strip with the team, library and readiness set. The strip is
    // handed the team by value here, so a test that changes the team field has to call setTeam()
    // again.
    std::unique_ptr<TeamBenchStrip> makeStrip(const QList<AgentRecipe> &library)
    {
        auto strip = std::make_unique<TeamBenchStrip>(team.id, store, roster, defaults);
        strip->setTeam(team);
        strip->setLibrary(library);
        strip->setReadiness(readyHere, {});
        strip->resize(900, 600);
        strip->show();
        return strip;
    }

    QStringList ids(const QList<AgentRecipe> &personas)
    {
        QStringList result;
        for (const AgentRecipe &p : personas)
            result.append(p.id);
        return result;
    }

    // Returns null when no such button exists, which some tests use to show that a tab is gone.
    QAbstractButton *tabNamed(QWidget *root, const QString &name)
    {
        return root->findChild<QAbstractButton *>(name);
    }

    // Sends the drag as the platform would: enter, move, then drop or leave.
    bool dropText(QWidget *target, const QString &text, bool leaveInstead = false)
    {
        // The drag events only point to this data, so it has to outlive all of them.
        QMimeData data;
        data.setText(text);
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                            Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        entered = enter.isAccepted();
        // The highlight exists only between entering and dropping or leaving, so it is noted here
        // for the test to check later. The cast means that the target has to be the strip itself.
        targetedWhileOver = static_cast<TeamBenchStrip *>(target)->dropTargeted();
        if (leaveInstead) {
            QDragLeaveEvent leave;
            QApplication::sendEvent(target, &leave);
            return false;
        }
        // The drop is sent even if the strip refused the drag on entering, which a platform would
        // not do. The drop handler thus has to refuse unwanted texts by itself.
        QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        return drop.isAccepted();
    }

    // Members are built in the order they are declared: the folder has to exist before the
    // settings file inside it, and the clock before the roster parts and the roster that use it.
    QTemporaryDir dir;
    UserDefaults defaults;
    TestSupport::ManualClock clock;
    TestSupport::QuietRosterParts rosterParts {clock};
    WorkspaceRosterStore roster {clock, clock, rosterParts.collaborators()};
    SavedTeamsStore store;
    SavedTeam team;
    // Written by dropText() on each call, so they describe the latest drag only.
    bool entered = false;
    bool targetedWhileOver = false;
};

TEST_F(BenchStrip, ListsTheRankedCandidatesAndCountsThem)
{
    AgentRecipe retired = persona("retired", "Coder");
    retired.retired = true;
    // "popular" leads another team while "quiet" is on none, which is what puts it first although
    // the library lists it last.
    store.setTeams({team, SavedTeam {.id = "other", .leadRecipeId = "popular"}});
    auto strip = makeStrip({persona("lead", "Lead"), persona("quiet", "Reviewer"),
                            persona("member", "Coder"), retired, persona("popular", "Coder")});
    // Five personas go in; the lead, the member and the retired one drop out, which leaves two.
    EXPECT_EQ(ids(strip->rankedCandidates()), (QStringList {"popular", "quiet"}));
    EXPECT_EQ(strip->findChild<TWText *>("team.night-shift.bench.count")->text(), "2 available");
    EXPECT_EQ(strip->compareView()->shownOrder(), (QStringList {"popular", "quiet"}));
    EXPECT_EQ(strip->addHint(),
              "Click or drag onto the crew to add. Hover a face for the full card.");
    // A saved-teams change re-ranks without a setter.
    store.setTeams({team, SavedTeam {.id = "other", .leadRecipeId = "quiet"}});
    EXPECT_EQ(strip->compareView()->shownOrder(), (QStringList {"quiet", "popular"}));
}

TEST_F(BenchStrip, GroupByPillsStoreTheSchemeAndSendTheTabBackToAll)
{
    // One lead and two coders, of whom one runs on Codex, so that grouping by function and
    // grouping by provider give different tabs.
    auto strip = makeStrip({persona("l", "Team Lead"), persona("c", "Coder"),
                            persona("x", "Coder", "codex", "gpt-5")});
    EXPECT_EQ(strip->scheme(), BenchGrouping::Scheme::Function);
    QAbstractButton *leadTab = tabNamed(strip.get(), "team.night-shift.bench.tab.lead");
    ASSERT_TRUE(leadTab);
    QTest::mouseClick(leadTab, Qt::LeftButton);
    // The chosen tab narrows the rows to its bucket, here the one persona whose role is a lead's.
    EXPECT_EQ(strip->tab(), "lead");
    EXPECT_EQ(strip->compareView()->shownOrder(), (QStringList {"l"}));

    QAbstractButton *provider = tabNamed(strip.get(), "team.night-shift.bench.groupBy.provider");
    ASSERT_TRUE(provider);
    QTest::mouseClick(provider, Qt::LeftButton);
    EXPECT_EQ(defaults.stringValue(TeamBenchStrip::schemeKey), "provider");
    // Grouping by provider has no "lead" bucket, so keeping the old tab would point at nothing;
    // going back to "all" shows the three rows again.
    EXPECT_EQ(strip->tab(), "all");
    EXPECT_EQ(strip->compareView()->shownOrder(), (QStringList {"l", "c", "x"}));
    EXPECT_TRUE(tabNamed(strip.get(), "team.night-shift.bench.tab.codex"));
    EXPECT_EQ(strip->benchTabs()->selection(), "all");
}

TEST_F(BenchStrip, ATabWhoseBucketVanishedShowsEveryCandidate)
{
    auto strip
        = makeStrip({persona("l", "Team Lead"), persona("c", "Coder"), persona("r", "Reviewer")});
    QTest::mouseClick(tabNamed(strip.get(), "team.night-shift.bench.tab.lead"), Qt::LeftButton);
    EXPECT_EQ(strip->compareView()->shownOrder(), (QStringList {"l"}));
    // Changes only the fixture's own copy; the strip learns of it through the setTeam() call that
    // follows.
    team.memberRecipeIds.append("l");
    strip->setTeam(team);
    // The choice itself is kept though its bucket is empty, since "l" has joined the team. The
    // rows show everyone left, and the tab for all is not marked because nobody selected it.
    EXPECT_EQ(strip->tab(), "lead");
    EXPECT_EQ(strip->compareView()->shownOrder(), (QStringList {"c", "r"}));
    EXPECT_FALSE(tabNamed(strip.get(), "team.night-shift.bench.tab.lead"));
    EXPECT_FALSE(tabNamed(strip.get(), "team.night-shift.bench.tab.all")->isChecked());
}

TEST_F(BenchStrip, ReadsTheStoredSchemeExactly)
{
    // The key is matched with its case: "provider" selects that grouping, while "Provider" is
    // unknown and gives the default by function.
    for (const auto &[raw, expected] : {std::pair {"readyHere", BenchGrouping::Scheme::ReadyHere},
                                        std::pair {"provider", BenchGrouping::Scheme::Provider},
                                        std::pair {"Provider", BenchGrouping::Scheme::Function},
                                        std::pair {"", BenchGrouping::Scheme::Function}}) {
        defaults.setValue(TeamBenchStrip::schemeKey, QString::fromUtf8(raw));
        // A new strip in each round reads the value that was just stored.
        auto strip = makeStrip({persona("c", "Coder")});
        EXPECT_EQ(strip->scheme(), expected) << raw;
        EXPECT_EQ(strip->groupByTabs()->selection(), BenchGrouping::schemeKey(expected)) << raw;
        // Reading never writes the stored value back.
        EXPECT_EQ(defaults.stringValue(TeamBenchStrip::schemeKey), QString::fromUtf8(raw));
    }
}

TEST_F(BenchStrip, DropsOfMembersAreAcceptedAndOthersRefused)
{
    auto strip = makeStrip({persona("c", "Coder")});
    QSignalSpy dropped(strip.get(), &TeamBenchStrip::memberDropped);
    // A member's text is the prefix "tallowin.member:" followed by an id, and the signal carries
    // the id alone: "ada".
    EXPECT_TRUE(dropText(strip.get(), "tallowin.member:ada"));
    EXPECT_TRUE(entered);
    EXPECT_TRUE(targetedWhileOver);
    EXPECT_FALSE(strip->dropTargeted());
    ASSERT_EQ(dropped.size(), 1);
    EXPECT_EQ(dropped.first().first().toString(), "ada");
    // Refused in turn: a persona that comes from the bench itself, a member prefix with no id
    // behind it, and an id with no prefix.
    for (const char *refused : {"tallowin.bench:ada", "tallowin.member:", "ada"})
        EXPECT_FALSE(dropText(strip.get(), refused)) << refused;
    EXPECT_EQ(dropped.size(), 1);
    // Leaving clears the highlight but must not count as a drop, so the number of signals stays at
    // one.
    dropText(strip.get(), "tallowin.member:ada", true);
    EXPECT_FALSE(strip->dropTargeted());
    EXPECT_EQ(dropped.size(), 1);
    // Several texts of one drop: the members in order.
    EXPECT_TRUE(strip->acceptDrop(
        {"tallowin.bench:x", "tallowin.member:y", "unrelated", "tallowin.member:z"}));
    // One signal from before plus the two members among the four texts. The unrelated texts are
    // skipped and do not spoil the drop.
    ASSERT_EQ(dropped.size(), 3);
    EXPECT_EQ(dropped.at(1).first().toString(), "y");
    EXPECT_EQ(dropped.at(2).first().toString(), "z");
}

TEST_F(BenchStrip, WithNobodyLeftItSaysSoAndStillTakesMembers)
{
    AgentRecipe retired = persona("retired", "Coder");
    retired.retired = true;
    // The library is not empty, but each of its three personas is ruled out: one leads, one is a
    // member and one is retired.
    auto strip = makeStrip({persona("lead", "Lead"), persona("member", "Coder"), retired});
    EXPECT_EQ(strip->findChild<TWText *>("team.night-shift.bench.count")->text(),
              "none left to add");
    // isVisibleTo() asks whether the widget would show inside the strip, whatever the state of the
    // window around it.
    EXPECT_FALSE(strip->groupByTabs()->isVisibleTo(strip.get()));
    EXPECT_FALSE(strip->compareView()->isVisibleTo(strip.get()));
    const QList<TWText *> texts = strip->findChildren<TWText *>();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](TWText *text) {
        return text->text() == "Drag a member here to take them off the team."
            && text->isVisibleTo(strip.get());
    }));
    // The empty bench has to stay a drop target, or its own advice to drag a member here could not
    // be followed.
    EXPECT_TRUE(dropText(strip.get(), "tallowin.member:member"));
}

TEST_F(BenchStrip, OffersTheManagedCoordinatorOnlyWhenAskedAndPresent)
{
    auto strip = makeStrip({persona("c", "Coder")});
    roster.setAgents({DiscussionAgent {.agentId = "ana", .displayName = "Ana", .kind = "claude"}});
    strip->setLeadWithManagedOffered(true);
    // Offered, but with no coordinator in the roster. The row may not have been built at all or
    // may only be hidden, and both are right.
    EXPECT_TRUE(!strip->managedSeatRow() || !strip->managedSeatRow()->isVisibleTo(strip.get()));

    // The kind is written with a capital, a leading blank and a line break, so recognising the
    // coordinator must ignore case and surrounding whitespace.
    roster.setAgents({DiscussionAgent {.agentId = "ana", .displayName = "Ana", .kind = "claude"},
                      DiscussionAgent {.agentId = "tallowin",
                                       .displayName = "Tallowin",
                                       .effectiveStatus = "online",
                                       .kind = " Tallowin\n"}});
    ASSERT_TRUE(strip->managedSeatRow());
    EXPECT_TRUE(strip->managedSeatRow()->isVisibleTo(strip.get()));
    QPushButton *makeLead = strip->managedSeatRow()->makeLeadButton();
    EXPECT_EQ(makeLead->objectName(), "team.benchLeadWithManaged.night-shift");
    EXPECT_EQ(makeLead->toolTip(),
              plainToolTip("Lead this team with Tallowin. The current lead becomes a member."));
    QSignalSpy asked(strip.get(), &TeamBenchStrip::leadWithManagedRequested);
    QTest::mouseClick(makeLead, Qt::LeftButton);
    EXPECT_EQ(asked.size(), 1);

    strip->setLeadWithManagedOffered(false);
    // Withdrawing the offer hides the row but keeps the widget, so the pointer can still be used
    // here.
    EXPECT_FALSE(strip->managedSeatRow()->isVisibleTo(strip.get()));
}

TEST_F(BenchStrip, TheHintNamesTheStuckPersonaAndIsTheCueTarget)
{
    // Bo runs on Claude, which is ready, so the hint has nothing to say about him and names Ada
    // alone.
    auto strip = makeStrip({persona("Ada", "Coder", "cursor"), persona("Bo", "Coder")});
    // Cursor is signed out with Claude and Codex ready: two ways out, so Ada is stuck.
    EXPECT_EQ(strip->addHint(),
              "Click or drag onto the crew to add. Hover a face for the full "
              "card. Ada needs Cursor, which isn't ready on this computer.");
    EXPECT_EQ(strip->findChild<TWText *>("team.night-shift.bench.hint")->text(), strip->addHint());
}

TEST_F(BenchStrip, TakesThePageInputsAtOnceUnderItsTeamsNames)
{
    // Built without a team id, the strip has to take its names from what setInputs() brings later.
    TeamBenchStrip strip({}, store, roster, defaults);
    QSignalSpy added(&strip, &TeamBenchStrip::addRequested);
    // The id given here differs from the team's own "night shift", and the expected names show
    // that this one is used, with its dot turned into a dash.
    strip.setInputs(TeamBenchStripInputs {.teamId = "t.2",
                                          .team = team,
                                          .library = {persona("ada", "Coder")},
                                          .readiness = readyHere});
    strip.show();
    EXPECT_EQ(strip.objectName(), "team.t-2.bench");
    EXPECT_TRUE(tabNamed(&strip, "team.t-2.bench.groupBy.readyHere"));
    EXPECT_TRUE(tabNamed(&strip, "team.t-2.bench.tab.coding"));
    EXPECT_TRUE(strip.findChild<QWidget *>("team.t-2.bench.row.ada"));
    auto *add = strip.findChild<BenchAddControl *>("team.t-2.bench.add.ada");
    ASSERT_TRUE(add);
    QTest::mouseClick(add->button(), Qt::LeftButton);
    EXPECT_EQ(added.size(), 1);
}

class CompareView : public testing::Test
{
protected:
    // Row facts made directly from personas, so the compare view can be tested without a strip, a
    // store or a roster.
    QList<BenchRowFacts> rows()
    {
        QList<BenchRowFacts> result;
        for (const AgentRecipe &p : {persona("zed", "Reviewer"), persona("Amy", "Coder"),
                                     persona("bo", "Reviewer (Codex)", "codex", "gpt-5")})
            result.append(BenchRowFacts::of(p, readyHere, {}, {}));
        // Only the name changes, the id stays "zed". The capital matters for sorting by name,
        // where upper case comes before lower case.
        result[0].recipe.name = "Zed";
        return result;
    }
};

TEST_F(CompareView, ClickingRowsOpensOneContractAndSortingKeepsIt)
{
    BenchCompareView view("t1");
    view.setRows(rows());
    view.resize(900, 400);
    view.show();
    QWidget *zed = view.rowWidget("zed");
    ASSERT_TRUE(zed);
    EXPECT_EQ(zed->objectName(), "team.t1.bench.row.zed");
    // The point lies within the row itself, so it is the row that takes the click and not the
    // chevron, which is tried separately below.
    QTest::mouseClick(zed, Qt::LeftButton, {}, QPoint(60, 15));
    EXPECT_EQ(view.expanded(), "zed");
    QWidget *contract = view.findChild<QWidget *>("team.t1.bench.contract.zed");
    ASSERT_TRUE(contract);
    EXPECT_TRUE(contract->isVisibleTo(&view));

    QTest::mouseClick(view.rowWidget("bo"), Qt::LeftButton, {}, QPoint(60, 15));
    EXPECT_EQ(view.expanded(), "bo");
    // Opening one contract closes the other, and the closed one stays in the view as a hidden
    // widget.
    EXPECT_FALSE(contract->isVisibleTo(&view));

    QTest::mouseClick(view.sortButton(BenchGrouping::CompareSort::Name), Qt::LeftButton);
    // "Amy", "Zed", "bo": a comparison that ignored case would put "bo" before "Zed".
    EXPECT_EQ(view.shownOrder(), (QStringList {"Amy", "zed", "bo"}));
    EXPECT_EQ(view.expanded(), "bo");
    QTest::mouseClick(view.sortButton(BenchGrouping::CompareSort::Model), Qt::LeftButton);
    EXPECT_EQ(view.sort(), BenchGrouping::CompareSort::Model);
    // Zed and Amy share claude-opus-4, so they tie and keep the order in which the rows were
    // given; gpt-5 comes after them.
    EXPECT_EQ(view.shownOrder(), (QStringList {"zed", "Amy", "bo"}));
    QTest::mouseClick(view.sortButton(BenchGrouping::CompareSort::Model), Qt::LeftButton);
    // A second click on the same heading turns sorting off. The order happens to be the same as
    // when sorted by model, so only sort() can show the difference.
    EXPECT_EQ(view.sort(), BenchGrouping::CompareSort::None);
    EXPECT_EQ(view.shownOrder(), (QStringList {"zed", "Amy", "bo"}));

    // The chevron closes the open contract.
    auto *chevron = view.findChild<QToolButton *>("team.t1.bench.expand.bo");
    ASSERT_TRUE(chevron);
    EXPECT_EQ(chevron->toolTip(), "Hide the contract");
    QTest::mouseClick(chevron, Qt::LeftButton);
    EXPECT_EQ(view.expanded(), std::nullopt);
    // Names are drawn as plain text.
    const QList<TWText *> texts = view.findChildren<TWText *>();
    for (TWText *text : texts)
        EXPECT_EQ(text->textFormat(), Qt::PlainText);
}

TEST_F(CompareView, ContractRowsSpellOutModelProviderSiblingsAndUse)
{
    BenchRowFacts facts = rows().at(2);
    facts.recipe.reasoningEffort = "high";
    facts.usedBefore = 3;
    // The persona itself is among the three and must not be listed as its own sibling. Zed is one,
    // because "Reviewer" and "Reviewer (Codex)" are the same role once the tool in brackets is
    // left out, while Amy is a Coder.
    const QList<AgentRecipe> library {rows().at(0).recipe, facts.recipe, rows().at(1).recipe};
    using Row = BenchCompareView::ContractRow;
    EXPECT_EQ(BenchCompareView::contractRows(facts, library),
              (QList<Row> {{"Model", "gpt-5 · effort high"},
                           {"Falls back to",
                            "claude-sonnet-4, when gpt-5 isn’t offered on this "
                            "computer — shown, never silent"},
                           {"Provider", "Codex · ready on this computer"},
                           {"Also on", "Zed (Claude)"},
                           {"Used before", "on 3 of your teams"}}));
    // With no earlier use, no effort and no sibling in the library, the "Also on" row disappears,
    // so five rows become four, and the model's value loses its effort part.
    facts.usedBefore = 0;
    facts.recipe.reasoningEffort.clear();
    const QList<Row> alone = BenchCompareView::contractRows(facts, {facts.recipe});
    ASSERT_EQ(alone.size(), 4);
    EXPECT_EQ(alone.first().value, "gpt-5");
    EXPECT_EQ(alone.last().value, "never on your teams");
}

// A starter whose own tool is not ready here but runs on the one other tool that is: its row
// and contract name the model it runs on there, never the model of the tool it cannot use.
TEST_F(CompareView, ARowReCastToAnotherToolNamesThatToolsModel)
{
    // Exactly one other tool is ready, so there is a single place to move the persona to and no
    // choice to offer.
    const CLIReadinessMap claudeMissing {{"claude", CLIReadiness::Missing},
                                         {"codex", CLIReadiness::Ready}};
    const BenchRowFacts facts = BenchRowFacts::of(
        persona("sage", "Writer", "claude", "claude-sonnet-5"), claudeMissing, {}, {});
    ASSERT_EQ(facts.portable, QString("codex"));
    ASSERT_EQ(facts.readinessLine().text, "Runs on Codex here");
    const QString here = facts.runsHere().model.prefers;
    EXPECT_EQ(facts.runsHere().effectiveKind(), "codex");
    // The model offered on Codex is not spelled out here, so the test does not depend on which one
    // is picked; it only has to exist and not be a Claude model.
    EXPECT_FALSE(here.isEmpty() || here.startsWith("claude")) << here.toStdString();
    BenchCompareView view("t1");
    view.setRows({facts});
    view.resize(900, 400);
    view.show();
    auto *chip = view.rowWidget("sage")->findChild<QWidget *>("bench.model");
    ASSERT_TRUE(chip);
    // The chip in the row must name the model the persona runs on here, not the claude-sonnet-5 it
    // was written for.
    EXPECT_EQ(chip->accessibleName(), here);
    const QList<BenchCompareView::ContractRow> contract
        = BenchCompareView::contractRows(facts, {facts.recipe});
    EXPECT_TRUE(contract.first().value.startsWith(here)) << contract.first().value.toStdString();
    // The third row is the provider, after the model and the fallback.
    EXPECT_TRUE(contract.at(2).value.startsWith("Codex · ")) << contract.at(2).value.toStdString();
}

// One control is taken through its three forms by setFacts(): adding directly, re-casting onto the
// only ready tool, and a menu when there are several ways out.
TEST(BenchAddControlTest, EachFormCallsItsAction)
{
    const BenchRowFacts plain = BenchRowFacts::of(persona("Ada", "Coder"), readyHere, {}, {});
    BenchAddControl control("my team", plain);
    control.show();
    EXPECT_EQ(control.objectName(), "team.my-team.bench.add.Ada");
    QSignalSpy added(&control, &BenchAddControl::addRequested);
    QSignalSpy recast(&control, &BenchAddControl::recastAndAddRequested);
    QSignalSpy setUp(&control, &BenchAddControl::setUpRequested);
    QTest::mouseClick(control.button(), Qt::LeftButton);
    ASSERT_EQ(added.size(), 1);

    // Cursor signed out, and only Claude ready besides: the plus re-casts onto Claude.
    control.setFacts(BenchRowFacts::of(
        persona("Ada", "Coder", "cursor"),
        {{"cursor", CLIReadiness::SignedOut}, {"claude", CLIReadiness::Ready}}, {}, {}));
    QTest::mouseClick(control.button(), Qt::LeftButton);
    ASSERT_EQ(recast.size(), 1);
    EXPECT_EQ(recast.first().first().toString(), "claude");
    // The re-cast has a signal of its own, so the plain add must not fire along with it.
    EXPECT_EQ(added.size(), 1);

    // Two ways out: the warning menu.
    control.setFacts(BenchRowFacts::of(persona("Ada", "Coder", "cursor"), readyHere, {}, {}));
    EXPECT_EQ(control.button()->toolTip(), plainToolTip("Sign in to Cursor"));
    // Separators have no text, so a dash stands for them and their place can be compared too.
    QStringList titles;
    for (QAction *action : control.menu()->actions())
        titles.append(action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(titles,
              (QStringList {"Run on Claude Code instead, and add", "Run on Codex instead, and add",
                            "Sign in to Cursor…", "-", "Add anyway"}));
    // Triggering the action runs it without opening the menu on screen. The third entry is the
    // sign-in, and its signal names the tool to set up.
    control.menu()->actions().at(2)->trigger();
    ASSERT_EQ(setUp.size(), 1);
    EXPECT_EQ(setUp.first().first().toString(), "cursor");
    control.menu()->actions().last()->trigger();
    // "Add anyway" uses the same signal as the plain plus, so the count goes from one to two.
    EXPECT_EQ(added.size(), 2);
}

// The bench of the built-in personas, as a team page shows it.
TEST_F(BenchStrip, Screenshots)
{
    if (qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR").isEmpty())
        GTEST_SKIP() << "TALLOWIN_SCREENSHOT_DIR not set";
    Theme theme {*qApp};
    QList<AgentRecipe> library = bundledPersonas();
    // The first twelve are enough for a picture. The indexes changed below go up to six, so at
    // least seven personas are needed.
    if (library.size() > 12)
        library = library.mid(0, 12);
    // A few that cannot run here as they are: Cursor signed out, Antigravity missing.
    library[2].kind = "cursor";
    library[4].kind = "antigravity";
    library[6].kind = "cursor";
    // The first persona becomes the lead, which takes it off the bench as on a real team page. The
    // store is filled before the strip exists, so no signal is needed.
    team.leadRecipeId = library.first().id;
    store.teams = {team};
    roster.setAgents({DiscussionAgent {.agentId = "tallowin",
                                       .displayName = "Tallowin",
                                       .effectiveStatus = "online",
                                       .kind = "tallowin"}});
    auto strip = makeStrip(library);
    strip->setLeadWithManagedOffered(true);
    strip->resize(980, 900);
    // Each picture is fitted to its content: let the scheme settle, take the height the strip asks
    // for, let the layout follow, then grab.
    const auto shot = [&](const QString &name) {
        TestSupport::saveInBothSchemes(theme, "c-" + name, [&](ColorScheme) {
            processEventsFor(std::chrono::milliseconds(100));
            strip->resize(980, strip->sizeHint().height());
            processEventsFor(std::chrono::milliseconds(100));
            return strip->grab();
        });
    };
    shot("bench-by-function");
    QTest::mouseClick(tabNamed(strip.get(), "team.night-shift.bench.groupBy.readyHere"),
                      Qt::LeftButton);
    shot("bench-by-readiness");
    // The second row is opened, so the contract is seen with another row above it. The order is
    // read after regrouping, since that may have changed it.
    const QString first = strip->compareView()->shownOrder().value(1);
    strip->compareView()->toggleExpanded(first);
    shot("bench-contract-open");
    // Only the seat row is grabbed here, so the strip keeps its size and a single pause is enough.
    TestSupport::saveInBothSchemes(theme, "c-managed-seat-row", [&](ColorScheme) {
        processEventsFor(std::chrono::milliseconds(100));
        return strip->managedSeatRow()->grab();
    });
}

} // namespace

} // namespace bench_strip_test

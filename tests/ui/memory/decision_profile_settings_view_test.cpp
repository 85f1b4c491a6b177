// The Working style pane over a real store in a temporary folder: its three forms, the scope
// groups and their captions, the intake button's notice, and Clear behind the kit's dialog
// (cancelled: nothing changes; confirmed: the store and its file are emptied).
#include "../fake_help_links.h"
#include "app/shell_notifications.h"
#include "manual_clock.h"
#include "memory/decision_profile/user_profile_store.h"
#include "room_and_team_doubles.h"
#include "task_runner.h"
#include "ui/kit/dialog_host.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/memory/decision_profile_settings_view.h"
#include "ui/settings/settings_primitives.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace decision_profile_settings_view_test {

// Runs the pane against a real store and a real dialog host in one window, and reads back its
// group captions, texts and buttons. SetUp prepares the window and the notice log, while show()
// builds the pane, so a test decides whether readings exist before the pane or arrive while it is
// open. The store is the shared state: completing an intake or confirming Clear changes it, and
// the pane must follow. A separate table checks the footnote text as a function of the seated
// personas alone.
class WorkingStylePane : public testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(900, 1400);
        host = new TWDialogHost(dialogs, &window, 1, help);
        QObject::connect(&hub, &ShellNotificationHub::posted,
                         [this](const QString &name, const QVariant &payload) {
                             posted.append({name, payload});
                         });
    }
    // Builds the pane from the store's current state. The pane is null until then, so the helpers
    // that read it need this call first.
    void show()
    {
        pane = new DecisionProfileSettingsView({store, hub, dialogs, recipes}, &window);
        pane->setGeometry(window.rect());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void click(QAbstractButton *button)
    {
        ASSERT_TRUE(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    // Looks just inside the "told" section and lowers the case, so the tests do not depend on how
    // captions are capitalised. Each group there must carry a section label.
    QStringList groupLabels() const
    {
        QStringList labels;
        for (auto *group :
             pane->findChild<QWidget *>("profile.told")->findChildren<SettingsGroup *>())
            labels << group->findChild<TWSectionLabel *>()->text().toLower();
        return labels;
    }
    QString emptyText() const
    {
        auto *text = pane->findChild<TWText *>("profile.emptyText");
        // Without the text widget this is an empty string, so a startsWith() check fails instead
        // of crashing.
        return text ? text->text() : QString();
    }

    QTemporaryDir dir;
    TestSupport::ManualClock clock;
    UserProfileStore store {dir.path(), clock};
    ShellNotificationHub hub;
    TWDialogCenter dialogs;
    FakeHelpLinks help;
    FakePersonaReading recipes;
    // Declared after the store, the hub and the dialog center, so the pane and the dialog host,
    // its children, are destroyed before them.
    QWidget window;
    TWDialogHost *host = nullptr;
    DecisionProfileSettingsView *pane = nullptr;
    QList<std::pair<QString, QVariant>> posted;
};

TEST_F(WorkingStylePane, EmptyProfileOffersOnlyTheQuestions)
{
    show();
    // With no directives there is still one group, whose caption differs between an empty profile
    // and one whose readings say nothing.
    EXPECT_EQ(groupLabels(), QStringList {"every agent is told"});
    EXPECT_TRUE(emptyText().startsWith("Nothing yet. Answer a short set of questions"));
    EXPECT_EQ(pane->intakeButton()->text(), "Answer the questions");
    EXPECT_FALSE(pane->clearButton()->isVisible());
    EXPECT_EQ(pane->pane()->chip()->scope(), SettingsScope::ThisMac);
    click(pane->intakeButton());
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted.first().first, ShellNotification::openDecisionIntake);
    // From this pane the notice asks for the full deck, not the short one the invite requests.
    EXPECT_FALSE(ShellNotification::readShortIntakeDeck(posted.first().second));
}

TEST_F(WorkingStylePane, ReadingsInTheDeadZoneSayNothingAsItTurnsOut)
{
    // 0.55 is too close to the middle to become a directive, yet it is a reading. The profile is
    // therefore not empty, and Clear and Retake are offered.
    store.completeIntake({{DecisionAxis::Reversibility, 0.55}}, {});
    show();
    EXPECT_EQ(groupLabels(), QStringList {"agents are told"});
    EXPECT_TRUE(emptyText().startsWith("Nothing, as it turns out"));
    EXPECT_EQ(pane->intakeButton()->text(), "Retake the questions");
    EXPECT_TRUE(pane->clearButton()->isVisible());
}

TEST_F(WorkingStylePane, DirectivesGroupByScopeWithTheirSourceAndLean)
{
    show();
    // The pane is already open, so this also checks that it follows the store. The map holds
    // slider values and the list holds answers: Reversibility lands under working together, Detail
    // under reporting back, and Novelty, from E1, under the work.
    store.completeIntake({{DecisionAxis::Reversibility, 0.9}, {DecisionAxis::Detail, 0.1}},
                         {{.itemId = "E1", .value = 0.9}});
    EXPECT_EQ(groupLabels(),
              (QStringList {"about working together", "about reporting back", "about the work"}));
    auto *novelty = pane->findChild<QWidget *>("profile.directive.novelty");
    ASSERT_NE(novelty, nullptr);
    EXPECT_EQ(novelty->findChild<TWText *>("profile.directive.source")->text(),
              "from your answers");
    EXPECT_EQ(novelty->findChild<TWText *>("profile.directive.lean")->text(),
              "· a lean, not a clear signal");
    auto *detail = pane->findChild<QWidget *>("profile.directive.detail");
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->findChild<TWText *>("profile.directive.source")->text(), "from your slider");
    // The lean note belongs to the directive inferred from one answer. A slider value is the
    // user's own statement, so its row has no such label at all.
    EXPECT_EQ(detail->findChild<TWText *>("profile.directive.lean"), nullptr);
}

// The work group's footnote names only personas the workspace seats, and follows the seats.
TEST_F(WorkingStylePane, WorkFootnoteNamesOnlyTheSeatedPersonas)
{
    store.completeIntake({{DecisionAxis::Novelty, 0.9}}, {});
    show();
    // Looks the group up afresh on each call, so it holds no pointer to a label that the pane may
    // replace when the seats change.
    auto footnote = [this] {
        auto *group = pane->findChild<SettingsGroup *>("profile.group.output");
        return group && group->footnoteLabel() ? group->footnoteLabel()->text() : QString();
    };
    EXPECT_EQ(footnote(),
              "Only agents without a persona get these. A cast agent was chosen for "
              "how it works, so its own brief wins here.");
    recipes.seated = {AgentRecipe {.id = "reviewer",
                                   .name = "Verity",
                                   .role = "Reviewer",
                                   .persona = "You review adversarially."}};
    // Assigning the double's list tells nobody, so the signal is sent by hand.
    Q_EMIT recipes.seatsChanged();
    EXPECT_EQ(footnote(),
              "Only agents without a persona get these. A cast agent — Verity the "
              "Reviewer — was chosen for how it works, so its own brief wins here.");
    EXPECT_FALSE(footnote().contains("Kit"));
    EXPECT_FALSE(footnote().contains("Nova"));
}

struct FootnoteCase
{
    const char *name;
    QList<AgentRecipe> seated;
    QString examples; // between the dashes; empty: no dashes at all
};

class WorkFootnote : public testing::TestWithParam<FootnoteCase>
{
};

TEST_P(WorkFootnote, NamesTheSeatedPersonasWithABrief)
{
    const QString lead = "Only agents without a persona get these. A cast agent";
    const QString rest = "was chosen for how it works, so its own brief wins here.";
    // With examples the text reads "A cast agent — Kit the Feature Coder — was chosen"; without
    // them a single space joins the two halves.
    const QString expected = GetParam().examples.isEmpty()
        ? lead + " " + rest
        : lead + " — " + GetParam().examples + " — " + rest;
    EXPECT_EQ(DecisionProfileSettingsView::outputFootnote(GetParam().seated), expected);
}

const AgentRecipe kit {.id = "coder", .name = "Kit", .role = "Feature Coder", .persona = "Ship."};
const AgentRecipe sage {
    .id = "researcher", .name = "Sage", .role = "Researcher", .persona = "Dig."};
// Appears in the AtMostTwo row alone, as the third seat that must be left out.
const AgentRecipe milo {.id = "quick", .name = "Milo", .role = "Quick Coder", .persona = "Fast."};

// The rows fix how examples are picked: seat order is kept, as Sage before Kit shows, a repeated
// name counts once, and a persona without a brief or with a name of spaces is passed over. Without
// a role the name stands alone, with no "the".
INSTANTIATE_TEST_SUITE_P(
    Seats, WorkFootnote,
    testing::Values(
        FootnoteCase {"NoneSeated", {}, {}},
        FootnoteCase {"OneSeated", {kit}, "Kit the Feature Coder"},
        FootnoteCase {"AtMostTwo", {sage, kit, milo}, "Sage the Researcher, Kit the Feature Coder"},
        FootnoteCase {"SameNameOnce", {kit, kit}, "Kit the Feature Coder"},
        FootnoteCase {"WithoutABriefLeftOut",
                      {AgentRecipe {.id = "bare", .name = "Bare", .role = "Helper"}, sage},
                      "Sage the Researcher"},
        FootnoteCase {
            "BlankNameLeftOut", {AgentRecipe {.id = "blank", .name = "  ", .persona = "x"}}, {}},
        FootnoteCase {"NoRoleNameAlone",
                      {AgentRecipe {.id = "solo", .name = "Solo", .persona = "x"}},
                      "Solo"}),
    [](const testing::TestParamInfo<FootnoteCase> &info) { return info.param.name; });

TEST_F(WorkingStylePane, DetailAloneIsOneReportingBackGroup)
{
    store.completeIntake({{DecisionAxis::Detail, 0.9}}, {});
    show();
    EXPECT_EQ(groupLabels(), QStringList {"about reporting back"});
}

TEST_F(WorkingStylePane, ClearAsksFirstAndCancelKeepsEverything)
{
    store.completeIntake({{DecisionAxis::Detail, 0.9}}, {});
    show();
    click(pane->clearButton());
    ASSERT_TRUE(pane->confirmingClear());
    auto *card = window.findChild<QWidget *>("dialog.clearDecisionProfile.card");
    ASSERT_NE(card, nullptr);
    click(window.findChild<QPushButton *>("dialog.clearDecisionProfile.cancel"));
    EXPECT_FALSE(pane->confirmingClear());
    // Cancel must leave both the profile in memory and its file untouched.
    EXPECT_FALSE(store.profile().isEmpty());
    EXPECT_TRUE(QFile::exists(store.filePath()));

    click(pane->clearButton());
    QPushButton *primary = nullptr;
    // Buttons of the cancelled dialog may still exist under the same name, so the search goes
    // through the matches and takes a visible one, waiting until there is one.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        for (auto *button :
             window.findChildren<QPushButton *>("dialog.clearDecisionProfile.primary"))
            primary = button->isVisible() ? button : primary;
        return primary != nullptr;
    }));
    EXPECT_EQ(primary->text(), "Clear profile");
    click(primary);
    EXPECT_FALSE(pane->confirmingClear());
    EXPECT_TRUE(store.profile().isEmpty());
    EXPECT_FALSE(QFile::exists(store.filePath()));
    // The open pane returns to its empty form by itself, without being built again.
    EXPECT_EQ(groupLabels(), QStringList {"every agent is told"});
    EXPECT_EQ(pane->intakeButton()->text(), "Answer the questions");
    EXPECT_FALSE(pane->clearButton()->isVisible());
}

} // namespace decision_profile_settings_view_test

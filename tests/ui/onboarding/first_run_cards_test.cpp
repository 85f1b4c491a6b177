// The first-run cards as widgets: the guide's checklist and buttons for each step, its warning
// line for each blocker, and every button answering a real click.
#include "ui/kit/kit_text.h"
#include "ui/onboarding/first_run/first_run_cards.h"

#include "../fake_help_links.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace first_run_cards_test {

namespace {

using namespace FirstConversationGuide;

// One guide step with what the card has to show for it. The name becomes the suffix of the
// generated test's name, so it must be unique and free of spaces and punctuation.
struct RowsCase
{
    const char *name;
    Step step;
    // Compared position by position with the list the test reads, so the order here must stay that
    // of the test's key loop.
    QStringList values; // bringOnline, sendMessage, awaitReply
    // Empty means the button has to be hidden; its text is then not compared.
    std::optional<QString> primary;
};

class GuideCardRowsTest : public testing::TestWithParam<RowsCase>
{
};

TEST_P(GuideCardRowsTest, MarksEachRowAndOffersTheStepsButton)
{
    FakeHelpLinks help;
    FirstConversationGuideCard card(help, {[] {}, [] {}, [] {}});
    // No blocker is passed, which is why the warning line is expected to be hidden at the end.
    card.setState(GetParam().step, std::nullopt);
    // A child reports isVisible() as true only once its window is shown. Without this call the
    // visibility checks would see false for widgets the card does offer.
    card.show();
    QStringList values;
    for (const char *key : {"bringOnline", "sendMessage", "awaitReply"})
        values.append(card.findChild<QWidget *>(QString("firstConversation.step.") + key)
                          ->accessibleDescription());
    EXPECT_EQ(values, GetParam().values);
    auto *primary = card.findChild<QAbstractButton *>("firstConversation.primary");
    // The lookup finds hidden children too, so a step without an action still yields a button
    // here. For AwaitReply the optional is empty and the button must exist but be invisible.
    EXPECT_EQ(primary->isVisible(), GetParam().primary.has_value());
    if (GetParam().primary)
        EXPECT_EQ(primary->text(), *GetParam().primary);
    EXPECT_TRUE(card.findChild<QAbstractButton *>("firstConversation.notNow")->isVisible());
    EXPECT_FALSE(card.findChild<QWidget *>("firstConversation.warning")->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Steps, GuideCardRowsTest,
    testing::Values(RowsCase {"BringOnline",
                              Step::BringOnline,
                              {"current", "todo", "todo"},
                              QString("Bring them online")},
                    RowsCase {"SendMessage",
                              Step::SendMessage,
                              {"done", "current", "todo"},
                              QString("Open the room")},
                    RowsCase {
                        "AwaitReply", Step::AwaitReply, {"done", "done", "current"}, std::nullopt},
                    RowsCase {"Done", Step::Done, {"done", "done", "done"}, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(GuideCardTest, EveryButtonCallsItsAction)
{
    FakeHelpLinks help;
    QStringList calls;
    FirstConversationGuideCard card(
        help,
        {[&] { calls << "primary"; }, [&] { calls << "recover"; }, [&] { calls << "dismiss"; }});
    // The step supplies the primary button and the blocker supplies the recover button, so one
    // card can have both of them clicked.
    card.setState(Step::SendMessage, Blocker::terminalNeedsAttention("ana"));
    card.show();
    QTest::mouseClick(card.findChild<QAbstractButton *>("firstConversation.primary"),
                      Qt::LeftButton);
    auto *recover = card.findChild<QAbstractButton *>("firstConversation.recover");
    // Fatal, so that the test stops here if the blocker brought up no recover button to click.
    ASSERT_TRUE(recover->isVisible());
    EXPECT_EQ(recover->text(), "Show the console");
    QTest::mouseClick(recover, Qt::LeftButton);
    QTest::mouseClick(card.findChild<QAbstractButton *>("firstConversation.notNow"),
                      Qt::LeftButton);
    auto *close = card.findChild<QAbstractButton *>("firstConversation.dismiss");
    EXPECT_EQ(close->accessibleName(), "Dismiss");
    QTest::mouseClick(close, Qt::LeftButton);
    // The list pins the order as well as the count: "Not now" and the close button share one
    // callback, so four clicks end in two "dismiss" entries.
    EXPECT_EQ(calls, QStringList({"primary", "recover", "dismiss", "dismiss"}));
}

TEST(GuideCardTest, ALongFailureWrapsInsideTheCardAsPlainText)
{
    FakeHelpLinks help;
    FirstConversationGuideCard card(help, {[] {}, [] {}, [] {}});
    // The markup has to come through literally, and the length forces wrapping: 16 characters of
    // prefix plus 8 times 28 make 240.
    const QString message
        = "<b>not bold</b> " + QString("the console would not start ").repeated(8);
    card.setState(Step::BringOnline, Blocker::launchFailed(QString("ana"), message));
    card.show();
    QLabel *shown = nullptr;
    // The message label is found by its content. QLabel::text() returns the raw string whatever
    // the format, so finding it does not yet show that the tags are displayed as typed.
    for (QLabel *label : card.findChildren<QLabel *>()) {
        if (label->text() == message)
            shown = label;
    }
    ASSERT_TRUE(shown);
    // QLabel's default format guesses, and would take the b tags for rich text.
    EXPECT_EQ(shown->textFormat(), Qt::PlainText);
    EXPECT_TRUE(shown->wordWrap());
    // The long message has to grow the card downwards and not sideways.
    EXPECT_EQ(card.width(), FirstRunCardShell::cardWidth);
    auto *recover = card.findChild<QAbstractButton *>("firstConversation.recover");
    EXPECT_EQ(recover->text(), "Show what happened");
    EXPECT_GE(recover->width(), recover->sizeHint().width()) << "keeps its natural size";
}

TEST(NudgeCardTest, SaysWhatATeamIsAndAnswersItsButtons)
{
    FakeHelpLinks help;
    QStringList calls;
    FirstDeployNudgeCard card(
        help, [&] { calls << "create"; }, [&] { calls << "dismiss"; });
    card.show();
    // Who hands out the cards is who the workspace runs: its managed coordinator, else the lead.
    const QString setup = "Setup’s done. A team is where agents get a name and a job. Make one, "
                          "add a member or two, then press Deploy on the team’s page — that’s "
                          "when the workspace starts doing real work. ";
    // The same label is read after each coordinator change, so the card must update its text in
    // place and not replace the widget.
    auto *body = card.findChild<TWText *>("firstDeploy.body");
    ASSERT_TRUE(body);
    EXPECT_EQ(body->text(), setup + "The team’s lead hands out the cards.");
    card.setCoordinator(QString("Ondrel Sonnet"));
    EXPECT_EQ(body->text(), setup + "Ondrel Sonnet hands out the cards.");
    // Clearing the name has to bring back the wording for the lead, not leave the last
    // coordinator's name standing.
    card.setCoordinator(std::nullopt);
    EXPECT_EQ(body->text(), setup + "The team’s lead hands out the cards.");
    auto *primary = card.findChild<QAbstractButton *>("firstDeploy.primary");
    EXPECT_EQ(primary->text(), "Create your first team");
    QTest::mouseClick(primary, Qt::LeftButton);
    QTest::mouseClick(card.findChild<QAbstractButton *>("firstDeploy.notNow"), Qt::LeftButton);
    QTest::mouseClick(card.findChild<QAbstractButton *>("firstDeploy.dismiss"), Qt::LeftButton);
    EXPECT_EQ(calls, QStringList({"create", "dismiss", "dismiss"}));
}

} // namespace

} // namespace first_run_cards_test

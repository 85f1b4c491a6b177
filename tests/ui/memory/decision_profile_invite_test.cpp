// The invite to the intake: its rule as a table, and the card over a host widget with real
// clicks: it waits for the first agent reply and for the first-run cards, "Not now" and the close
// button hide it for good, the primary button asks for the short intake, and while hidden every
// click reaches what lies beneath.
#include "app/shell_notifications.h"
#include "app/status/agent_reply_milestone.h"
#include "conversation_events.h"
#include "first_run_overlay_double.h"
#include "foundation/settings/app_preferences.h"
#include "foundation/user_defaults.h"
#include "ui/kit/theme.h"
#include "ui/memory/decision_profile_invite.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace decision_profile_invite_test {

// Checks the invite at two levels: the pure rule that turns a set of facts into show or hide, and
// the overlay that applies it live. The table feeds decisionInviteShouldShow directly. The card
// tests instead change the sources the overlay was built from, namely the reply milestone, the
// first-run overlays and the preferences, and read its visibility right afterwards. A button under
// the overlay counts the clicks that get through, and posted collects what the card asks the shell
// to do.
struct RuleCase
{
    const char *name;
    DecisionInviteFacts facts;
    bool shows;
};

class InviteRule : public testing::TestWithParam<RuleCase>
{
};

TEST_P(InviteRule, ShowsOnlyAfterAReplyWithNoFirstRunCardAndNotSeen)
{
    EXPECT_EQ(decisionInviteShouldShow(GetParam().facts), GetParam().shows);
}

// Facts a row leaves out keep their defaults, so each row names just what it changes. The first
// string becomes part of the test's name, which is why it has no spaces and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Facts, InviteRule,
    testing::Values(
        RuleCase {"noReplyYet", {}, false}, RuleCase {"afterReply", {.replySeen = true}, true},
        RuleCase {"underFirstDeploy", {.replySeen = true, .firstDeployVisible = true}, false},
        RuleCase {
            "underFirstConversation", {.replySeen = true, .firstConversationVisible = true}, false},
        RuleCase {"seen", {.replySeen = true, .intakeSeen = true}, false},
        RuleCase {"seenBeforeAnyReply", {.intakeSeen = true}, false}),
    [](const auto &info) { return std::string(info.param.name); });

class InviteCard : public testing::Test
{
protected:
    // The detail area is narrower than the host, 900 against 1000, so a card placed against the
    // host's edge would fail the margin checks. The button beneath is created before the overlay,
    // which therefore stacks above it.
    void SetUp() override
    {
        host.resize(1000, 700);
        detail = new QWidget(&host);
        detail->setGeometry(0, 0, 900, 700);
        beneath = new QPushButton("beneath", detail);
        beneath->setGeometry(detail->rect());
        QObject::connect(beneath, &QPushButton::clicked, [this] { ++beneathClicks; });
        overlay = new DecisionProfileInviteOverlay({milestone, overlays, preferences, hub}, detail);
        QObject::connect(&hub, &ShellNotificationHub::posted,
                         [this](const QString &name, const QVariant &payload) {
                             posted.append({name, payload});
                         });
        // Set before the host shows. The tests read isVisible() straight after an event, without
        // waiting for a transition.
        host.setProperty("reduceMotion", true);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    // The message's sender is the listed agent and differs from the user's id, so it counts as an
    // agent's reply and not as the user's own message.
    void reply()
    {
        milestone.observe(
            {ConversationEvents::message("evt-1", 1, "agent.message", "claude-code", "Done.")},
            {ConversationEvents::agent("claude-code", "Ana")}, QStringLiteral("user-me"));
    }
    // Sends the click straight to the button, whatever may lie over it; use the corner helper
    // below when stacking matters. The button must not be null.
    void click(QAbstractButton *button)
    {
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    void clickBottomTrailingCorner()
    {
        // Delivered as the window system would: to the widget under the point.
        const QPoint point(detail->width() - 100, detail->height() - 60);
        // The point is (800, 640). A visible card 400 wide, with margins of 24 and 32, spans x
        // from 476 to 875 and ends at y 667, so the point falls on it; childAt() skips hidden
        // widgets, so otherwise the button beneath is found. Detail sits at the host's origin, so
        // its coordinates serve for both.
        QWidget *target = host.childAt(point);
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&host, point));
    }

    QTemporaryDir dir;
    UserDefaults defaults {dir.filePath("defaults.conf")};
    AppPreferences preferences {defaults};
    AgentReplyMilestone milestone;
    ScriptedFirstRunOverlays overlays;
    ShellNotificationHub hub;
    // Declared after the objects the overlay is built from, so it is destroyed first and takes its
    // child widgets with it.
    QWidget host;
    QPushButton *beneath = nullptr;
    QWidget *detail = nullptr;
    int beneathClicks = 0;
    DecisionProfileInviteOverlay *overlay = nullptr;
    QList<std::pair<QString, QVariant>> posted;
};

TEST_F(InviteCard, WaitsForTheFirstReplyAndLetsClicksThroughWhileHidden)
{
    EXPECT_FALSE(overlay->isVisible());
    clickBottomTrailingCorner();
    EXPECT_EQ(beneathClicks, 1);
    reply();
    ASSERT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->card()->objectName(), "decisionInvite.card");
    EXPECT_EQ(overlay->card()->width(), 400);
    const QRect card(overlay->card()->mapTo(&host, QPoint(0, 0)), overlay->card()->size());
    // QRect::right() is one less than left plus width, but on both sides, so the difference is the
    // true margin: 899 - 875 = 24.
    EXPECT_EQ(detail->geometry().right() - card.right(), 24);
    EXPECT_EQ(detail->geometry().bottom() - card.bottom(), 32);
    EXPECT_NE(overlay->card()->findChild<QAbstractButton *>("decisionInvite.dismiss"), nullptr);
}

TEST_F(InviteCard, WaitsWhileAFirstRunCardShowsAndComesWhenItGoes)
{
    overlays.set(true, false);
    reply();
    EXPECT_FALSE(overlay->isVisible());
    // Either of the two first-run cards is enough to hold the invite back. The single reply above
    // is remembered meanwhile: the invite appears once both are gone, with no further reply.
    overlays.set(false, true);
    EXPECT_FALSE(overlay->isVisible());
    overlays.set(false, false);
    EXPECT_TRUE(overlay->isVisible());
}

TEST_F(InviteCard, NotNowAndTheCloseButtonHideItForGoodWithoutOpeningTheIntake)
{
    // Both buttons must mark the intake as seen, which is what keeps the card away. The second
    // pass works only because the reset clears that mark.
    for (const char *button : {"decisionInvite.notNow", "decisionInvite.dismiss"}) {
        // The reset of the onboarding hints lets the card come back.
        AppPreferences::resetOnboardingHints(defaults);
        reply();
        ASSERT_TRUE(overlay->isVisible()) << button;
        click(overlay->card()->findChild<QAbstractButton *>(button));
        EXPECT_FALSE(overlay->isVisible()) << button;
        EXPECT_TRUE(preferences.decisionIntakeSeen()) << button;
    }
    EXPECT_TRUE(posted.isEmpty());
    clickBottomTrailingCorner();
    // Exactly one: the clicks on the card's own buttons did not leak through, and the corner click
    // arrived once the card was hidden.
    EXPECT_EQ(beneathClicks, 1);
}

TEST_F(InviteCard, PrimaryAsksForTheShortIntakeAndStaysUntilAnIntakeCloses)
{
    reply();
    click(overlay->card()->primaryButton());
    // An ASSERT, because first() below needs a non-empty list.
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted.first().first, ShellNotification::openDecisionIntake);
    EXPECT_TRUE(ShellNotification::readShortIntakeDeck(posted.first().second));
    // Asking for the intake does not count as having seen it, so the card stays until the
    // preference changes.
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_FALSE(preferences.decisionIntakeSeen());
    // The overlay follows the preference itself, so no new reply or notice is needed to hide it.
    preferences.setDecisionIntakeSeen(true); // the intake closed
    EXPECT_FALSE(overlay->isVisible());
}

} // namespace decision_profile_invite_test

// The notification gate's throttle and permission, and the desktop scheduler against a fake
// notification service on the test session bus.
#include "agents/terminal/terminal_attention.h"
#include "app/shell_notifications.h"
#include "app/status/desktop_setup_notifications.h"
#include "app/status/user_notification_scheduler.h"
#include "fake_notification_service.h"
#include "manual_clock.h"
#include "task_runner.h"

#include <QWindow>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace notification_service_test {

using namespace std::chrono_literals;

namespace {

// Fixed, so the time windows do not depend on when the tests run.
const QDateTime start = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);

// A scheduler that keeps what it was handed.
class RecordingScheduler final : public NotifScheduling
{
public:
    // Sends nothing and only appends, so the tests can check both how much got through and what it
    // held.
    void schedule(const NotifContent &content) override { scheduled.append(content); }
    QList<NotifContent> scheduled;
};

struct ThrottleCase
{
    const char *name;
    // Seconds after the first attempt, and whether the attempt shows.
    std::vector<std::pair<double, bool>> attempts;
};

class NotifThrottleTable : public testing::TestWithParam<ThrottleCase>
{
};

// Key and reason stay the same for all attempts of a row, so only the time between them decides.
TEST_P(NotifThrottleTable, LetsOneThroughAWindow)
{
    // Keeps the last shown times from attempt to attempt, so it is created once per row and not
    // inside the loop.
    NotifThrottle throttle;
    for (const auto &[seconds, shows] : GetParam().attempts) {
        EXPECT_EQ(throttle.shouldShow(QStringLiteral("terminal"), NotifReason::ApprovalNeeded,
                                      start.addMSecs(qint64(seconds * 1000))),
                  shows)
            << seconds << " s";
    }
}

// The window is 60 seconds, and an attempt exactly at its end is shown. In the last row the
// attempt at 30 is dropped without being recorded, so the one at 60 is a full window after 0 and
// is shown; the one at 119 is then only 59 seconds after 60 and is dropped. Had the drop at 30
// counted, 60 would have been refused too.
INSTANTIATE_TEST_SUITE_P(
    Windows, NotifThrottleTable,
    testing::Values(ThrottleCase {"FiftyNineSecondsLaterIsDropped", {{0, true}, {59, false}}},
                    ThrottleCase {"SixtySecondsLaterIsShown", {{0, true}, {60, true}}},
                    ThrottleCase {"ADroppedAttemptDoesNotMoveTheWindow",
                                  {{0, true}, {30, false}, {60, true}, {119, false}}}),
    [](const testing::TestParamInfo<ThrottleCase> &info) { return std::string(info.param.name); });

TEST(NotifThrottleTest, ReasonsOfOneKeyAreThrottledApart)
{
    NotifThrottle throttle;
    EXPECT_TRUE(
        throttle.shouldShow(QStringLiteral("terminal"), NotifReason::ApprovalNeeded, start));
    // The same key at the same instant still passes, because the reason is part of what is
    // throttled. Repeating the reason on the next line does not.
    EXPECT_TRUE(throttle.shouldShow(QStringLiteral("terminal"), NotifReason::Mention, start));
    EXPECT_FALSE(throttle.shouldShow(QStringLiteral("terminal"), NotifReason::Mention, start));
    // Pins the form of the stored keys, the key and the reason joined by a hash sign. Sets are
    // compared so that the order of the map does not matter.
    EXPECT_EQ(QSet<QString>(throttle.lastShown.keyBegin(), throttle.lastShown.keyEnd()),
              (QSet<QString> {QStringLiteral("terminal#approvalNeeded"),
                              QStringLiteral("terminal#mention")}));
}

struct PermissionCase
{
    const char *name;
    NotifPermission permission;
    bool shown;
};

class NotificationPermissionTable : public testing::TestWithParam<PermissionCase>
{
};

TEST_P(NotificationPermissionTable, OnlyAllowedPermissionsReachTheScheduler)
{
    // Shared with the service, so the test can still look at the recorded content after handing it
    // over.
    auto scheduler = std::make_shared<RecordingScheduler>();
    NotificationService service(scheduler);
    service.permission = GetParam().permission;
    // The return value has to match what really reached the scheduler, which the next line checks.
    EXPECT_EQ(postApprovalNeededNotification(service, start), GetParam().shown);
    EXPECT_EQ(scheduler->scheduled.size(), GetParam().shown ? 1 : 0);
    // Refused by the permission, the throttle is not asked.
    EXPECT_EQ(service.throttle.lastShown.isEmpty(), !GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Permissions, NotificationPermissionTable,
    testing::Values(PermissionCase {"NotDetermined", NotifPermission::NotDetermined, false},
                    PermissionCase {"Denied", NotifPermission::Denied, false},
                    PermissionCase {"Authorized", NotifPermission::Authorized, true},
                    PermissionCase {"Provisional", NotifPermission::Provisional, true}),
    [](const testing::TestParamInfo<PermissionCase> &info) {
        return std::string(info.param.name);
    });

TEST(NotificationServiceTest, FirstAttemptAfterPermissionIsGrantedShowsAtOnce)
{
    auto scheduler = std::make_shared<RecordingScheduler>();
    NotificationService service(scheduler);
    // A new service has not been given permission yet, so this attempt is refused.
    EXPECT_FALSE(postApprovalNeededNotification(service, start));
    service.permission = NotifPermission::Authorized;
    // Just one second later, far inside the window, yet shown: the refused attempt did not start a
    // window.
    EXPECT_TRUE(postApprovalNeededNotification(service, start.addSecs(1)));
    ASSERT_EQ(scheduler->scheduled.size(), 1);
    // Compares the whole content, so a change to the wording, the link or the reason has to be
    // made here as well.
    EXPECT_EQ(
        scheduler->scheduled.front(),
        (NotifContent {QStringLiteral("Approval needed"),
                       QStringLiteral("Something is waiting for your approval. Open to act."),
                       QUrl(QStringLiteral("tallowin://terminal")), NotifReason::ApprovalNeeded}));
}

// The desktop scheduler over a fake service registered for the test.
class UserNotificationSchedulerTest : public testing::Test
{
protected:
    // Runs after the members are built, so the fake has already tried to register. A skip or a
    // failed assertion here keeps the test body from running.
    void SetUp() override
    {
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus";
        ASSERT_TRUE(fake.isRegistered());
    }

    // Points the scheduler at the fake's name on the session bus, so the tests do not reach the
    // desktop's real notification service.
    UserNotificationScheduler::Target target() const
    {
        return {QDBusConnection::sessionBus(), fake.service()};
    }

    FakeNotificationService fake {1};
    // Receives what a scheduler posts after a click. Each scheduler takes it at construction, and
    // as a fixture member it outlives those made in the test bodies.
    ShellNotificationHub hub;
};

TEST_F(UserNotificationSchedulerTest, PermissionIsAuthorizedWhileTheServiceAnswers)
{
    EXPECT_EQ(TestSupport::runTask(UserNotificationScheduler::currentSettings(target())),
              NotifPermission::Authorized);
    const UserNotificationScheduler::Target nobody {QDBusConnection::sessionBus(),
                                                    FakeNotificationService::serviceName(99)};
    // A name with nobody behind it reads as Denied rather than as undetermined or an error.
    EXPECT_EQ(TestSupport::runTask(UserNotificationScheduler::currentSettings(nobody)),
              NotifPermission::Denied);
}

TEST_F(UserNotificationSchedulerTest, TheSetupWizardIsAllowedWhileTheServiceAnswersAndStoresTheGate)
{
    NotificationService service {std::make_shared<NoOpNotifScheduler>()};
    DesktopSetupNotifications answering {service, target()};
    EXPECT_EQ(TestSupport::runTask(answering.currentSettings()), NotifPermission::Authorized);
    // A task that ends without a result would compare equal to neither true nor false, so this
    // check and the one for the silent service both fail in that case.
    EXPECT_EQ(TestSupport::runTask(answering.requestAuthorization()), true);
    answering.storePermission(NotifPermission::Denied);
    // The wizard writes through to the service it was built with, so the gate sees the new
    // permission at once.
    EXPECT_EQ(service.permission, NotifPermission::Denied);

    // Same gate, but a name that nobody answers for: the setting reads Denied and the request is
    // turned down.
    DesktopSetupNotifications silent {
        service, {QDBusConnection::sessionBus(), FakeNotificationService::serviceName(96)}};
    EXPECT_EQ(TestSupport::runTask(silent.currentSettings()), NotifPermission::Denied);
    EXPECT_EQ(TestSupport::runTask(silent.requestAuthorization()), false);
}

TEST_F(UserNotificationSchedulerTest, TheLaunchReadGivesTheSameAnswer)
{
    // Empty until the callback runs, which tells an answer still to come from any permission
    // value.
    std::optional<NotifPermission> read;
    UserNotificationScheduler scheduler(target(), hub);
    scheduler.readPermission([&](NotifPermission permission) { read = permission; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return read.has_value(); }));
    EXPECT_EQ(read, NotifPermission::Authorized);
    // Without the reset the second wait would be satisfied at once by the first scheduler's
    // answer.
    read.reset();
    UserNotificationScheduler nobody(
        {QDBusConnection::sessionBus(), FakeNotificationService::serviceName(97)}, hub);
    nobody.readPermission([&](NotifPermission permission) { read = permission; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return read.has_value(); }));
    EXPECT_EQ(read, NotifPermission::Denied);
}

TEST_F(UserNotificationSchedulerTest, EachScheduleIsANewNotificationWithTheLinkAndSound)
{
    UserNotificationScheduler scheduler(target(), hub);
    const NotifContent content {QStringLiteral("Approval needed"), QStringLiteral(""),
                                QUrl(QStringLiteral("tallowin://terminal")),
                                NotifReason::ApprovalNeeded};
    scheduler.schedule(content);
    // The very same content again must give a second notification, not an update of the first. The
    // scheduler does no throttling; that is the service's part.
    scheduler.schedule(content);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return fake.notified().size() == 2; }));
    for (const FakeNotificationService::Notified &notified : fake.notified()) {
        // In the desktop notification protocol a replaces id of zero asks for a new notification.
        EXPECT_EQ(notified.replacesId, 0u);
        EXPECT_EQ(notified.summary, QStringLiteral("Approval needed"));
        EXPECT_EQ(notified.body, QString());
        // The protocol's name for the action sent when the notification itself is clicked. If it
        // were not offered, a server need not report such a click.
        EXPECT_TRUE(notified.actions.contains(QStringLiteral("default")));
        EXPECT_TRUE(notified.hints.contains(QStringLiteral("sound-name")));
        // The link travels with the notification as a hint.
        EXPECT_EQ(notified.hints.value(QString::fromLatin1(UserNotificationScheduler::deepLinkHint))
                      .toString(),
                  QStringLiteral("tallowin://terminal"));
    }
}

// A pane that newly needs the person while the application is in the background raises one
// notification; the next within a minute is dropped, and nothing is sent without permission.
TEST_F(UserNotificationSchedulerTest, AttentionWhileInactiveRaisesApprovalNeededOncePerMinute)
{
    // Feeds the throttle its times, so a minute passes without waiting. The bus traffic still runs
    // in real time.
    TestSupport::ManualClock clock;
    auto scheduler = std::make_shared<UserNotificationScheduler>(target(), hub);
    NotificationService service(scheduler);
    // A read that gives no result counts as Denied, so the first wait below would then fail.
    service.permission = TestSupport::runTask(UserNotificationScheduler::currentSettings(target()))
                             .value_or(NotifPermission::Denied);
    bool active = false;
    // The centre asks through the lambda, so changing active later takes effect without telling
    // it.
    TerminalAttentionCenter attention([&] { return active; });
    // The pane is ignored: all panes share one throttle entry, which is why a second pane can be
    // held back by the first.
    attention.setOnNewAttention(
        [&](const QString &) { postApprovalNeededNotification(service, clock.now()); });

    attention.update(QStringLiteral("pane-1"), true);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return fake.notified().size() == 1; }));
    EXPECT_EQ(fake.notified().front().summary, QStringLiteral("Approval needed"));
    EXPECT_EQ(fake.notified().front().body,
              QStringLiteral("Something is waiting for your approval. Open to act."));
    // The first notification went out at 0. pane-2 comes at 59 seconds and is held back; pane-3
    // comes at 60 and is let through. Each step uses a new pane so that it counts as new
    // attention.
    clock.advance(59s);
    attention.update(QStringLiteral("pane-2"), true);
    clock.advance(1s);
    attention.update(QStringLiteral("pane-3"), true);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return fake.notified().size() == 2; }));
    // The application in front raises nothing.
    active = true;
    // Moves well past the window, so the throttle would let this one through and only the active
    // application can hold it back.
    clock.advance(120s);
    attention.update(QStringLiteral("pane-4"), true);
    // Nothing is expected, so there is nothing to wait on. The pause gives a stray notification
    // time to arrive before the count is checked.
    TestSupport::processEventsFor(50ms);
    EXPECT_EQ(fake.notified().size(), 2);
}

TEST_F(UserNotificationSchedulerTest, WithoutAServiceNothingIsSent)
{
    const UserNotificationScheduler::Target nobody {QDBusConnection::sessionBus(),
                                                    FakeNotificationService::serviceName(98)};
    auto scheduler = std::make_shared<UserNotificationScheduler>(nobody, hub);
    NotificationService service(scheduler);
    // The fallback is the opposite of the expected answer: a read that gave no result would leave
    // Authorized and fail the check below instead of passing by accident.
    service.permission = TestSupport::runTask(UserNotificationScheduler::currentSettings(nobody))
                             .value_or(NotifPermission::Authorized);
    EXPECT_EQ(service.permission, NotifPermission::Denied);
    EXPECT_FALSE(postApprovalNeededNotification(service, start));
    // The attempt was turned away before the throttle, so no window was started.
    EXPECT_TRUE(service.throttle.lastShown.isEmpty());
}

TEST_F(UserNotificationSchedulerTest, ClickWithoutAWindowOpensTheDashboard)
{
    UserNotificationScheduler scheduler(target(), hub);
    // The list of windows and the act of raising one are replaceable, so the test decides what
    // seems to be open and sees what would be raised.
    scheduler.windows = [] { return QList<QWindow *> {}; };
    int activated = 0;
    scheduler.activate = [&](QWindow *) { ++activated; };
    QStringList posted;
    // Keeps every name posted, so the comparison at the end also shows that nothing else was
    // posted.
    QObject::connect(&hub, &ShellNotificationHub::posted,
                     [&](const QString &name, const QVariant &) { posted << name; });
    scheduler.schedule({QStringLiteral("Approval needed"), QStringLiteral("b"),
                        QUrl(QStringLiteral("tallowin://terminal")), NotifReason::ApprovalNeeded});
    ASSERT_TRUE(TestSupport::waitUntil([&] { return fake.notified().size() == 1; }));
    // A click on someone else's notification is not ours to answer.
    fake.click(77);
    // A signal for an unknown id still reaches the scheduler, so it gets time to react before the
    // list is checked.
    TestSupport::processEventsFor(50ms);
    EXPECT_TRUE(posted.isEmpty());
    // Uses the id the fake gave out, which the scheduler learns only from the answer to its call.
    fake.click(fake.notified().front().id);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !posted.isEmpty(); }));
    EXPECT_EQ(posted, QStringList {ShellNotification::openDashboard});
    // With no window to raise, the click goes to the hub alone.
    EXPECT_EQ(activated, 0);
}

// The service's answer to Notify may be read here after what it told of the notification since:
// a click that came first is answered once the id is ours, and a close keeps it from being ours.
struct EarlyCase
{
    const char *name;
    // What the fake says about the notification before it answers the call with the id.
    FakeNotificationService::Before before;
    // Whether that early word alone opens the dashboard, once the answer is in.
    bool opens;
    // Whether a click after the answer opens it, which shows if the scheduler still holds the id
    // as its own.
    bool clickLaterOpens;
};

// Shows the row's name in failure output, where GoogleTest would otherwise dump the bytes of the
// struct.
void PrintTo(const EarlyCase &row, std::ostream *out)
{
    *out << row.name;
}

// Uses WithParamInterface because the base fixture already derives from testing::Test;
// TestWithParam would bring in a second copy of it.
class EarlyWordTable
    : public UserNotificationSchedulerTest
    , public testing::WithParamInterface<EarlyCase>
{
};

TEST_P(EarlyWordTable, IsKeptUntilTheAnswer)
{
    UserNotificationScheduler scheduler(target(), hub);
    scheduler.windows = [] { return QList<QWindow *> {}; };
    int opened = 0;
    QObject::connect(&hub, &ShellNotificationHub::posted,
                     [&](const QString &name, const QVariant &) {
                         // Only requests to open the dashboard count; other names posted on the
                         // hub are ignored.
                         opened += name == ShellNotification::openDashboard ? 1 : 0;
                     });
    // Has to be set before schedule, since the fake acts on it while handling that call.
    fake.tellBeforeAnswering(GetParam().before);
    scheduler.schedule({QStringLiteral("Approval needed"), QStringLiteral("b"), QUrl(),
                        NotifReason::ApprovalNeeded});
    ASSERT_TRUE(TestSupport::waitUntil([&] { return fake.notified().size() == 1; }));
    // Cleared once the notification has arrived, so the early signals belong to that one call.
    fake.tellBeforeAnswering({});
    const int first = GetParam().opens ? 1 : 0;
    // Waits only if an opening is due. Otherwise the pause below is the whole check that nothing
    // opens.
    if (first > 0)
        EXPECT_TRUE(TestSupport::waitUntil([&] { return opened == first; }));
    // Also catches a second opening from the same early click.
    TestSupport::processEventsFor(50ms);
    EXPECT_EQ(opened, first);
    // A click the person makes later.
    fake.click(fake.notified().front().id);
    // The count is a running total. For AClickAndItsClose it is 1 and stays 1: the early click is
    // answered, but the close has given the id up. For None it goes from 0 to 1.
    const int then = first + (GetParam().clickLaterOpens ? 1 : 0);
    if (then > first)
        EXPECT_TRUE(TestSupport::waitUntil([&] { return opened == then; }));
    TestSupport::processEventsFor(50ms);
    EXPECT_EQ(opened, then);
}

// Members left out of the braces keep their defaults, so each row names only the signals that come
// early.
INSTANTIATE_TEST_SUITE_P(
    Words, EarlyWordTable,
    testing::Values(EarlyCase {"None", {}, false, true},
                    EarlyCase {"AClick", {.click = true}, true, true},
                    EarlyCase {"AClose", {.close = true}, false, false},
                    EarlyCase {"AClickAndItsClose", {.click = true, .close = true}, true, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(UserNotificationSchedulerTest, ClickWithTheDashboardUpRaisesItAndPostsNothing)
{
    QWindow dashboard;
    dashboard.show();
    // The cast picks the constructor that takes a screen; a bare nullptr would fit the one taking
    // a parent window as well and be ambiguous.
    QWindow panel(static_cast<QScreen *>(nullptr));
    // The tool flag is what sets this window apart from the dashboard, as both are shown.
    panel.setFlags(Qt::Tool);
    panel.show();
    UserNotificationScheduler scheduler(target(), hub);
    // The panel comes first, so raising simply the first window in the list would fail the test.
    scheduler.windows = [&] { return QList<QWindow *> {&panel, &dashboard}; };
    QList<QWindow *> activated;
    scheduler.activate = [&](QWindow *window) { activated << window; };
    QStringList posted;
    QObject::connect(&hub, &ShellNotificationHub::posted,
                     [&](const QString &name, const QVariant &) { posted << name; });
    scheduler.schedule({QStringLiteral("Approval needed"), QStringLiteral("b"),
                        QUrl(QStringLiteral("tallowin://work?workspace=ws")),
                        NotifReason::ApprovalNeeded});
    ASSERT_TRUE(TestSupport::waitUntil([&] { return fake.notified().size() == 1; }));
    fake.click(fake.notified().front().id);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !activated.isEmpty(); }));
    // The dashboard is raised once and the panel not at all.
    EXPECT_EQ(activated, QList<QWindow *> {&dashboard});
    // Time for a late post to show up: raising the window must take the place of the request to
    // open it, not come on top of it.
    TestSupport::processEventsFor(20ms);
    EXPECT_TRUE(posted.isEmpty());
}

} // namespace

} // namespace notification_service_test

// The platform status page's reading (documents, classify, the adapter over a loopback page)
// and the store that keeps it (generation guard, activity, signature and dismissal).
#include "app/status/cloudflare_platform_status.h"
#include "app/status/cloudflare_status_adapter.h"
#include "app/status/cloudflare_status_store.h"
#include "foundation/application_info.h"
#include "tallowin_kit/network_reply.h"
#include "usage/application_activity.h"

#include "application_info_keys.h"
#include "manual_clock.h"
#include "status_page_stand_in.h"
#include "task_runner.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>

#include <cmath>

#include <gtest/gtest.h>

namespace platform_status_test {

using namespace std::chrono_literals;
using TestSupport::StatusPageStandIn;

namespace {

using Components = QList<CloudflareComponentReading>;
using Incidents = QList<CloudflareIncidentReading>;

// Makes a row that is not a group. The name is taken as given, so the table also uses it for names
// that classify must ignore, such as Workers or api.
CloudflareComponentReading watched(const QString &name, const QString &status)
{
    return {.name = name, .status = status, .isGroup = false};
}

// One row of the table. The expected status is compared whole: severity, incident name and
// affected components must all match, so a right severity with a stray name still fails.
struct ClassifyCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold nothing
    // but letters, digits or underscores.
    const char *name;
    Components components;
    Incidents incidents;
    CloudflarePlatformStatus expected;
};

class Classify : public testing::TestWithParam<ClassifyCase>
{
};

TEST_P(Classify, ReducesThePageToTheWatchedComponents)
{
    const ClassifyCase &c = GetParam();
    EXPECT_EQ(CloudflarePlatformStatus::classify(c.components, c.incidents), c.expected);
}

// Rows that add no severity of their own, so in the incident cases that use them the expected
// severity and name can come from the incidents alone.
const Components allOperational {watched("API", "operational"), watched("D1", "operational")};

// The worst severity wins, and watched components that are amiss are listed in page order. An
// incident on a watched component counts as Minor at least, even with impact none or maintenance.
// It gives its name when it is no milder than what stands so far: minor then minor ends as Second,
// major then major as Two, but critical then minor keeps Outage. A component's own major_outage
// therefore stays Major without a name when the incident beside it has impact none.
INSTANTIATE_TEST_SUITE_P(
    Table, Classify,
    testing::Values(
        ClassifyCase {"NothingAmiss", allOperational, {}, CloudflarePlatformStatus::operational()},
        ClassifyCase {"DegradedAndPartialOutageListBothInPageOrder",
                      {watched("D1", "degraded_performance"), watched("API", "partial_outage")},
                      {},
                      {PlatformSeverity::Major, std::nullopt, {"D1", "API"}}},
        ClassifyCase {"GroupRowIgnored",
                      {{.name = "API", .status = "major_outage", .isGroup = true}},
                      {},
                      CloudflarePlatformStatus::operational()},
        ClassifyCase {"UnwatchedComponentIgnored",
                      {watched("Workers", "major_outage")},
                      {},
                      CloudflarePlatformStatus::operational()},
        ClassifyCase {"NameMatchIsExact",
                      {watched("api", "major_outage"), watched("CDN / Cache", "major_outage")},
                      {},
                      CloudflarePlatformStatus::operational()},
        ClassifyCase {"UnknownComponentStatusSkipped",
                      {watched("API", "on_fire")},
                      {},
                      CloudflarePlatformStatus::operational()},
        ClassifyCase {"MaintenanceComponent",
                      {watched("CDN/Cache", "under_maintenance")},
                      {},
                      {PlatformSeverity::Maintenance, std::nullopt, {"CDN/Cache"}}},
        ClassifyCase {"IncidentImpactNoneOnWatchedReadsMinor",
                      allOperational,
                      {{.name = "Slow D1", .impact = "none", .affectedComponentNames = {"D1"}}},
                      {PlatformSeverity::Minor, QString("Slow D1"), {}}},
        ClassifyCase {
            "IncidentOnUnwatchedOnlyIgnored",
            allOperational,
            {{.name = "Workers", .impact = "major", .affectedComponentNames = {"Workers"}}},
            CloudflarePlatformStatus::operational()},
        ClassifyCase {"LaterMinorIncidentNamesIt",
                      allOperational,
                      {{.name = "First", .impact = "minor", .affectedComponentNames = {"API"}},
                       {.name = "Second", .impact = "minor", .affectedComponentNames = {"D1"}}},
                      {PlatformSeverity::Minor, QString("Second"), {}}},
        ClassifyCase {"MajorThenMinorKeepsTheMajorName",
                      allOperational,
                      {{.name = "Outage", .impact = "critical", .affectedComponentNames = {"API"}},
                       {.name = "Blip", .impact = "minor", .affectedComponentNames = {"D1"}}},
                      {PlatformSeverity::Major, QString("Outage"), {}}},
        ClassifyCase {"LaterMajorReplacesAnEarlierMajorName",
                      allOperational,
                      {{.name = "One", .impact = "major", .affectedComponentNames = {"API"}},
                       {.name = "Two", .impact = "major", .affectedComponentNames = {"D1"}}},
                      {PlatformSeverity::Major, QString("Two"), {}}},
        ClassifyCase {
            "MaintenanceIncidentRaisesMaintenanceToMinor",
            {watched("Access", "under_maintenance")},
            {{.name = "Planned", .impact = "maintenance", .affectedComponentNames = {"Access"}}},
            {PlatformSeverity::Minor, QString("Planned"), {"Access"}}},
        ClassifyCase {"OtherImpactLeavesMajorAlone",
                      {watched("API", "major_outage")},
                      {{.name = "Note", .impact = "none", .affectedComponentNames = {"API"}}},
                      {PlatformSeverity::Major, std::nullopt, {"API"}}}),
    [](const testing::TestParamInfo<ClassifyCase> &info) { return info.param.name; });

TEST(PlatformSeverityTest, IndicatorsMapAndUnknownOnesAreHarmless)
{
    using namespace PlatformSeverities;
    EXPECT_EQ(fromIndicator("none"), PlatformSeverity::Operational);
    EXPECT_EQ(fromIndicator("maintenance"), PlatformSeverity::Maintenance);
    EXPECT_EQ(fromIndicator("minor"), PlatformSeverity::Minor);
    EXPECT_EQ(fromIndicator("major"), PlatformSeverity::Major);
    EXPECT_EQ(fromIndicator("critical"), PlatformSeverity::Major);
    // The match is case-sensitive: Critical is not critical, so it falls to Operational like any
    // unknown word.
    EXPECT_EQ(fromIndicator("Critical"), PlatformSeverity::Operational);
    // Unknown and Operational are different values of equal rank, so a comparison by rank cannot
    // tell "no reading yet" from "all well".
    EXPECT_EQ(rank(PlatformSeverity::Unknown), rank(PlatformSeverity::Operational));
}

// A reply body and whether it should decode. The case does not say which of the three documents it
// is meant for.
struct DocumentCase
{
    const char *name;
    const char *body;
    bool reads;
};

class StatusDocument : public testing::TestWithParam<DocumentCase>
{
};

TEST_P(StatusDocument, DecodesStrictly)
{
    const DocumentCase &c = GetParam();
    const QByteArray body(c.body);
    // Each body is offered to all three decoders. A case that must not read therefore needs all of
    // them to refuse it, while a case that reads needs one to accept it.
    const bool read = CloudflareStatusDocuments::indicator(body).has_value()
        || CloudflareStatusDocuments::components(body).has_value()
        || CloudflareStatusDocuments::incidents(body).has_value();
    EXPECT_EQ(read, c.reads);
}

// Unknown keys are passed over, but a needed member that is missing or of the wrong type refuses
// the document: a component without a boolean group gives no value, not an empty list. An incident
// may leave out its components, yet a component it does list must have a name.
INSTANTIATE_TEST_SUITE_P(
    Table, StatusDocument,
    testing::Values(
        DocumentCase {"StatusWithoutDescription", R"({"status":{"indicator":"minor"}})", true},
        DocumentCase {"StatusIndicatorNotText", R"({"status":{"indicator":3}})", false},
        DocumentCase {"StatusMissing", R"({"page":{}})", false},
        DocumentCase {"NotJSON", "<html>busy</html>", false},
        DocumentCase {"ComponentsWithExtraKeys",
                      R"({"components":[{"name":"API","status":"operational","group":false,
                         "id":"x","position":2}]})",
                      true},
        DocumentCase {"ComponentWithoutGroup",
                      R"({"components":[{"name":"API","status":"operational"}]})", false},
        DocumentCase {"ComponentGroupAsText",
                      R"({"components":[{"name":"API","status":"operational","group":"no"}]})",
                      false},
        DocumentCase {"IncidentWithoutComponents",
                      R"({"incidents":[{"name":"a","impact":"minor"}]})", true},
        DocumentCase {"IncidentComponentWithoutName",
                      R"({"incidents":[{"name":"a","impact":"minor","components":[{"id":1}]}]})",
                      false},
        DocumentCase {"IncidentWithoutImpact", R"({"incidents":[{"name":"a"}]})", false}),
    [](const testing::TestParamInfo<DocumentCase> &info) { return info.param.name; });

TEST(CloudflareStatusAdapterTest, StatusPageURLIsTheSettingOrThePublicPage)
{
    // The lookup finds no value for whatever key it is asked, which leaves the built-in page as
    // the answer.
    const ApplicationInfo unset(QString(),
                                [](const QString &) { return std::optional<QString>(); });
    EXPECT_EQ(CloudflareStatusAdapter::statusPageURL(unset),
              QUrl(CloudflareStatusAdapter::defaultStatusPageURL));
    // The setting is given with a space at each end, and the expected URL has neither: it is
    // trimmed before it is parsed.
    EXPECT_EQ(CloudflareStatusAdapter::statusPageURL(TestSupport::applicationInfoWith(
                  {{ApplicationInfo::platformStatusURLKey, " http://127.0.0.1:1/page "}})),
              QUrl("http://127.0.0.1:1/page"));
}

// The adapter over a loopback page, its time-out on a manual clock.
class AdapterTest : public testing::Test
{
protected:
    // The destructor's body runs before the members are destroyed, so replies still waiting are
    // ended while the network manager, the clock and the page exist.
    ~AdapterTest() override { TallowinKit::endWaitingReplies(network); }

    // Runs one whole reading with an adapter of its own, which lives until the task has ended.
    std::optional<CloudflarePlatformStatus> fetch()
    {
        CloudflareStatusAdapter adapter(QUrl(page.baseURL()), network, clock);
        // There are two layers of optional here: the outer one from runTask, the inner one from
        // the adapter. Both kinds of empty come out as nullopt.
        return TestSupport::runTask(adapter.fetch()).value_or(std::nullopt);
    }

    StatusPageStandIn page;
    TestSupport::ManualClock clock;
    QNetworkAccessManager network;
};

// The indicator is left as the page starts with it, and a watched component is in major outage.
// The status document alone settles the result when it says none.
TEST_F(AdapterTest, IndicatorNoneMakesOneRequestWhateverTheDetailsSay)
{
    page.setComponents({StatusPageStandIn::component("API", "major_outage")});
    EXPECT_EQ(fetch(), CloudflarePlatformStatus::operational());
    EXPECT_EQ(page.requestCount(), 1);
    // Together with the total of one, this shows that the single request was for the status
    // document and that no details were asked for.
    EXPECT_EQ(page.count(StatusPageStandIn::statusDocument), 1);
}

// An indicator other than none is just the reason to ask for the details; the severity comes from
// them. Critical with no watched component amiss is therefore still operational.
TEST_F(AdapterTest, CriticalIndicatorWithNothingWatchedAmissReadsOperational)
{
    page.setIndicator("critical");
    EXPECT_EQ(fetch(), CloudflarePlatformStatus::operational());
    // One request each for the status, the components and the incidents.
    EXPECT_EQ(page.requestCount(), 3);
}

TEST_F(AdapterTest, ReadsBothDetailsIntoOneStatus)
{
    page.seed("minor", {"D1", "API"}, "degraded_performance", "D1 queries slow", "minor");
    // The names went to seed as D1, API and are expected back as API, D1, so do not take the order
    // of seed's arguments for the order of the result.
    const CloudflarePlatformStatus expected {
        PlatformSeverity::Minor, QString("D1 queries slow"), {"API", "D1"}};
    EXPECT_EQ(fetch(), expected);
}

// The incidents are still served here, but they cannot stand in for the components: without those
// there is no reading at all.
TEST_F(AdapterTest, FailedComponentsGiveNoReading)
{
    page.seed("major", {"API"}, "major_outage", "API down", "major");
    page.answer(StatusPageStandIn::componentsDocument, 503);
    EXPECT_EQ(fetch(), std::nullopt);
}

// The reverse of the case above: losing the incidents costs the incident's name and nothing else,
// as the severity here follows from the component's major_outage.
TEST_F(AdapterTest, FailedIncidentsAloneReadComponentsOnly)
{
    page.seed("major", {"API"}, "major_outage", "API down", "major");
    page.answer(StatusPageStandIn::incidentsDocument, 503);
    const CloudflarePlatformStatus expected {PlatformSeverity::Major, std::nullopt, {"API"}};
    EXPECT_EQ(fetch(), expected);
}

TEST_F(AdapterTest, FailedOrUndecodableStatusGivesNoReading)
{
    // The body is a good one that would read as operational, so it must be the 500 that refuses
    // the reading.
    page.answer(StatusPageStandIn::statusDocument, 500, R"({"status":{"indicator":"none"}})");
    EXPECT_EQ(fetch(), std::nullopt);
    // Now the answer succeeds, but the status object has no indicator.
    page.answer(StatusPageStandIn::statusDocument, 200, R"({"status":{}})");
    EXPECT_EQ(fetch(), std::nullopt);
}

TEST_F(AdapterTest, DetailsAreAskedForTogether)
{
    page.seed("minor", {"API"}, "degraded_performance", "Slow", "minor");
    // The hold applies to the next request for that document, so it must be set before the fetch
    // begins.
    const auto components = page.holdNext(StatusPageStandIn::componentsDocument);
    CloudflareStatusAdapter adapter(QUrl(page.baseURL()), network, clock);
    // The outer optional tells whether the fetch has ended, the inner one whether it gave a
    // reading. A single optional could not tell a fetch still running from one that failed.
    std::optional<std::optional<CloudflarePlatformStatus>> result;
    const auto fetch = [&]() -> QCoro::Task<> { result = co_await adapter.fetch(); };
    auto task = fetch();
    // The incidents come while the components are still held.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return page.count(StatusPageStandIn::incidentsDocument) == 1; }));
    // The incidents have been asked for, yet the fetch must not end before the components arrive.
    // Had the two requests been made one after the other, components first, the wait above would
    // have run out.
    EXPECT_FALSE(result);
    components->open();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->value().severity, PlatformSeverity::Minor);
}

TEST_F(AdapterTest, ASilentPageTimesOutAfterTenSeconds)
{
    const auto held = page.holdNext(StatusPageStandIn::statusDocument);
    CloudflareStatusAdapter adapter(QUrl(page.baseURL()), network, clock);
    std::optional<std::optional<CloudflarePlatformStatus>> result;
    const auto fetch = [&]() -> QCoro::Task<> { result = co_await adapter.fetch(); };
    auto task = fetch();
    // The clock moves only once the request has reached the page, so the whole ten seconds are
    // counted against a request under way.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return page.requestCount() == 1; }));
    // One millisecond short of the limit: 9,999 here and 1 below make 10,000. The real 50 ms that
    // follow give a time-out that came too early the chance to show itself.
    clock.advance(9'999ms);
    TestSupport::processEventsFor(50ms);
    EXPECT_FALSE(result);
    clock.advance(1ms);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return result.has_value(); }));
    // The fetch has ended (outer optional set) and has no reading (inner one empty).
    EXPECT_EQ(*result, std::nullopt);
    // Opened only after the result is in, so the page's answer cannot be what ended the fetch.
    held->open();
}

// Whether the application is active, as a test says.
class SetActivity final : public ApplicationActivity
{
public:
    bool isActive() const override { return active; }
    void becomeActive()
    {
        // Set before the signal goes out, so that a slot which calls isActive() while handling it
        // already sees true.
        active = true;
        Q_EMIT becameActive();
    }
    // Tests may also write this directly, which makes the application active without the signal.
    bool active = false;
};

// Most of these tests call refresh() themselves, without start() and with the activity inactive:
// neither is needed for a reading. The tests of the poll loop use start() and the manual clock.
class StoreTest : public testing::Test
{
protected:
    // Lets the event loop run until the page has had `requests` requests and the store has
    // nothing more to do with them.
    void settleAt(int requests)
    {
        // At least this many, so a test that cares about extra requests must check the exact count
        // afterwards. A failed assertion here leaves only this helper, and the calling test goes
        // on.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return page.requestCount() >= requests; }));
        TestSupport::processEventsFor(30ms);
    }

    StatusPageStandIn page;
    TestSupport::ManualClock clock;
    SetActivity activity;
    // Declared last because it is built from the page, the activity and the clock. It is also
    // destroyed first, while those still exist.
    CloudflareStatusStore store {QUrl(page.baseURL()), activity, clock};
};

TEST_F(StoreTest, NoRequestWhileInactiveThenOneOnBecomingActive)
{
    store.start();
    // The second call must change nothing: a second loop would show as an extra request in the
    // count of one below.
    store.start();
    TestSupport::processEventsFor(50ms);
    EXPECT_EQ(page.requestCount(), 0);
    // The poll loop sleeps even while inactive, and asks nothing at its turns.
    clock.advance(300s);
    TestSupport::processEventsFor(50ms);
    EXPECT_EQ(page.requestCount(), 0);
    activity.becomeActive();
    settleAt(1);
    // One, although start() was called twice and a poll turn went by while inactive. The page says
    // none, so the reading needs no further documents.
    EXPECT_EQ(page.requestCount(), 1);
    EXPECT_EQ(store.status(), CloudflarePlatformStatus::operational());
}

TEST_F(StoreTest, PollsEveryFiveMinutesWhileActive)
{
    // Set without the signal, so the first request comes from start() and not from a change of
    // activity.
    activity.active = true;
    store.start();
    settleAt(1);
    EXPECT_EQ(store.pollInterval(), 300s);
    // 299 s and then 1 s meet the interval of 300 s exactly: no second request before the edge,
    // one at it.
    clock.advance(299s);
    TestSupport::processEventsFor(30ms);
    EXPECT_EQ(page.requestCount(), 1);
    clock.advance(1s);
    settleAt(2);
    EXPECT_EQ(page.requestCount(), 2);
}

TEST_F(StoreTest, APauseThatIsNotAboveZeroTakesTheDefault)
{
    // NaN is neither above zero nor at or below it, so a check for "zero or less" would let it
    // through. The test has to be for "above zero", with the default for the rest.
    for (double seconds : {0.0, -1.0, std::nan("")}) {
        CloudflareStatusStore other(QUrl(page.baseURL()), activity, clock, seconds);
        EXPECT_EQ(other.pollInterval(), 300s) << seconds;
    }
    CloudflareStatusStore quick(QUrl(page.baseURL()), activity, clock, 1.5);
    // Fractions of a second are kept: 1.5 s becomes 1500 ms, not 1 s or 2 s.
    EXPECT_EQ(quick.pollInterval(), 1500ms);
}

TEST_F(StoreTest, AReadingEqualToTheStatusPublishesNothing)
{
    QSignalSpy changes(&store, &CloudflareStatusStore::statusChanged);
    ASSERT_TRUE(TestSupport::runTask(store.refresh()));
    ASSERT_TRUE(TestSupport::runTask(store.refresh()));
    // The first reading changes unknown to operational and is the one signal; the second finds the
    // same status and stays silent.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(store.severity(), ServiceStatusReading::Severity::Operational);
}

TEST_F(StoreTest, AFailedReadingKeepsTheLastStatus)
{
    page.seed("minor", {"API"}, "degraded_performance", "Slow", "minor");
    ASSERT_TRUE(TestSupport::runTask(store.refresh()));
    page.answer(StatusPageStandIn::statusDocument, 503);
    // True here means that the refresh ran to its end, not that it got a reading: it completes in
    // the same way when the page answers 503.
    ASSERT_TRUE(TestSupport::runTask(store.refresh()));
    EXPECT_EQ(store.status().severity, PlatformSeverity::Minor);
}

TEST_F(StoreTest, OfTwoOverlappingReadingsTheLaterBegunPublishes)
{
    // Both orders of arrival must end alike, because what counts is which reading began later.
    for (bool earlierArrivesFirst : {false, true}) {
        SCOPED_TRACE(earlierArrivesFirst ? "earlier arrives first" : "earlier arrives last");
        // Each reading's components are held; the page changes between the two.
        page.seed("minor", {"API"}, "degraded_performance", "Earlier", "minor");
        const auto earlier = page.holdNext(StatusPageStandIn::componentsDocument);
        bool earlierDone = false;
        // The page's count runs on from round to round, so each round measures from its own start.
        const int asked = page.requestCount();
        // Named: the coroutine reads its captures from the closure while it runs.
        const auto firstBody = [&]() -> QCoro::Task<> {
            co_await store.refresh();
            earlierDone = true;
        };
        auto first = firstBody();
        // All three requests of the first reading are in, so its hold is used up before the page
        // is changed and the next hold is set. Otherwise the second hold could catch the first
        // reading's request.
        settleAt(asked + 3);
        page.seed("major", {"D1"}, "major_outage", "Later", "major");
        const auto later = page.holdNext(StatusPageStandIn::componentsDocument);
        bool laterDone = false;
        const auto secondBody = [&]() -> QCoro::Task<> {
            co_await store.refresh();
            laterDone = true;
        };
        auto second = secondBody();
        settleAt(asked + 6);
        // The flag is taken by reference, since the coroutine sets it only after the gate has been
        // opened.
        const auto openAndWait = [](LocalCloud::ReplyGate &gate, const bool &done) {
            gate.open();
            return TestSupport::waitUntil([&] { return done; });
        };
        if (earlierArrivesFirst) {
            ASSERT_TRUE(openAndWait(*earlier, earlierDone));
            // The earlier reading is complete and nothing newer has been published, yet it is
            // already out of date because a later one has begun.
            EXPECT_NE(store.status().incidentName, QString("Earlier"));
            ASSERT_TRUE(openAndWait(*later, laterDone));
        } else {
            ASSERT_TRUE(openAndWait(*later, laterDone));
            // Here the earlier reading arrives after the later one was published and must not
            // overwrite it.
            ASSERT_TRUE(openAndWait(*earlier, earlierDone));
        }
        const CloudflarePlatformStatus expected {PlatformSeverity::Major, QString("Later"), {"D1"}};
        EXPECT_EQ(store.status(), expected);
        // Back to all well before the next round.
        page.setIndicator("none");
        // Publishes operational, so that the status expected in the second round cannot be left
        // over from the first.
        ASSERT_TRUE(TestSupport::runTask(store.refresh()));
    }
}

TEST_F(StoreTest, AnEarlierReadingIsDroppedEvenWhenTheLaterFails)
{
    page.seed("minor", {"API"}, "degraded_performance", "Earlier", "minor");
    const auto earlier = page.holdNext(StatusPageStandIn::componentsDocument);
    bool earlierDone = false;
    const auto firstBody = [&]() -> QCoro::Task<> {
        co_await store.refresh();
        earlierDone = true;
    };
    auto first = firstBody();
    settleAt(3);
    page.answer(StatusPageStandIn::statusDocument, 503);
    // The later reading fails at its first document, so it publishes nothing itself.
    ASSERT_TRUE(TestSupport::runTask(store.refresh()));
    earlier->open();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return earlierDone; }));
    // Beginning a reading is enough to outdate those before it, whether it succeeds or not.
    // Neither of the two is published, and the status is what it was at the start.
    EXPECT_EQ(store.status(), CloudflarePlatformStatus::unknown());
}

TEST(CloudflareStatusStoreSignatureTest, SortsTheComponents)
{
    // The form is severity, incident name and sorted component names, so D1, API becomes API,D1.
    // Dismissals compare this text, and the sorting keeps a mere change of row order from counting
    // as news.
    EXPECT_EQ(CloudflareStatusStore::signature(
                  {PlatformSeverity::Minor, QString("Name of the incident"), {"D1", "API"}}),
              "minor|Name of the incident|API,D1");
    // Without an incident the middle field stays, empty, between its two bars.
    EXPECT_EQ(CloudflareStatusStore::signature(
                  {PlatformSeverity::Maintenance, std::nullopt, {"CDN/Cache"}}),
              "maintenance||CDN/Cache");
}

TEST_F(StoreTest, DismissalHoldsOnlyWhileTheSituationIsUnchanged)
{
    page.seed("minor", {"API"}, "degraded_performance", "Slow API", "minor");
    ASSERT_TRUE(TestSupport::runTask(store.refresh()));
    EXPECT_TRUE(store.isBannerVisible());
    store.dismiss();
    EXPECT_FALSE(store.isBannerVisible());
    // The same incident gains a second watched component: the banner is back.
    page.seed("minor", {"API", "D1"}, "degraded_performance", "Slow API", "minor");
    ASSERT_TRUE(TestSupport::runTask(store.refresh()));
    // The signature went from "minor|Slow API|API" to "minor|Slow API|API,D1", so the dismissal no
    // longer matches.
    EXPECT_TRUE(store.isBannerVisible());
    // The same components in another order keep the dismissal.
    store.dismiss();
    page.setComponents({StatusPageStandIn::component("D1", "degraded_performance"),
                        StatusPageStandIn::component("API", "degraded_performance")});
    ASSERT_TRUE(TestSupport::runTask(store.refresh()));
    // The status itself keeps the page's order, so this shows that the reading really was taken in
    // and that the banner stays hidden because of the signature.
    EXPECT_EQ(store.status().affectedComponents, QStringList({"D1", "API"}));
    EXPECT_FALSE(store.isBannerVisible());
}

TEST_F(StoreTest, DismissedMaintenanceStaysHiddenWhenItReturns)
{
    page.setIndicator("maintenance");
    page.setComponents({StatusPageStandIn::component("CDN/Cache", "under_maintenance")});
    ASSERT_TRUE(TestSupport::runTask(store.refresh()));
    ASSERT_EQ(store.status().severity, PlatformSeverity::Maintenance);
    store.dismiss();
    page.setIndicator("none");
    ASSERT_TRUE(TestSupport::runTask(store.refresh()));
    // Hidden because all is well, whatever was dismissed before.
    EXPECT_FALSE(store.isBannerVisible());
    page.setIndicator("maintenance");
    ASSERT_TRUE(TestSupport::runTask(store.refresh()));
    EXPECT_EQ(store.status().severity, PlatformSeverity::Maintenance);
    // The signature is "maintenance||CDN/Cache" both times, and the operational reading in between
    // did not clear the dismissal.
    EXPECT_FALSE(store.isBannerVisible());
}

TEST_F(StoreTest, AMajorOutageCannotBeDismissed)
{
    page.seed("major", {"API"}, "major_outage", "Down", "critical");
    ASSERT_TRUE(TestSupport::runTask(store.refresh()));
    // Set up after the refresh, ahead of the one call whose effect is being counted.
    QSignalSpy dismissals(&store, &CloudflareStatusStore::dismissedSignatureChanged);
    store.dismiss();
    EXPECT_TRUE(store.isBannerVisible());
    // The dismissal is refused outright: no signature is kept that could hide a later banner, and
    // no change is signalled.
    EXPECT_EQ(store.dismissedSignature(), std::nullopt);
    EXPECT_EQ(dismissals.count(), 0);
    EXPECT_EQ(store.severity(), ServiceStatusReading::Severity::Major);
}

TEST_F(StoreTest, NothingShowsBeforeAReadingOrWhileOperational)
{
    // Unknown is the state before the first reading; like operational, it shows no banner.
    EXPECT_EQ(store.status(), CloudflarePlatformStatus::unknown());
    EXPECT_FALSE(store.isBannerVisible());
    ASSERT_TRUE(TestSupport::runTask(store.refresh()));
    EXPECT_FALSE(store.isBannerVisible());
}

TEST_F(StoreTest, AReadingInFlightEndsQuietlyWhenTheStoreGoes)
{
    const auto held = page.holdNext(StatusPageStandIn::statusDocument);
    // A store of the test's own, apart from the fixture's, so that it can be destroyed in the
    // middle of a reading.
    auto owned = std::make_unique<CloudflareStatusStore>(QUrl(page.baseURL()), activity, clock);
    bool done = false;
    const auto readingBody = [&]() -> QCoro::Task<> {
        // The pointer is read once, before the coroutine waits. Nothing after this line touches
        // the store, which is gone by then.
        co_await owned->refresh();
        done = true;
    };
    auto reading = readingBody();
    // Waits until the request is at the page, so the reset below meets a reading truly under way.
    settleAt(1);
    owned.reset();
    // The gate is still closed, so it is the store's destruction that ends the wait. A coroutine
    // left hanging would make this run out.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return done; }));
    held->open();
}

} // namespace

} // namespace platform_status_test

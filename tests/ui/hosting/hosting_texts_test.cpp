// The usage line, the hints, a project row's link actions and the login item's summary.
#include "ui/hosting/models/hosting_texts.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace hosting_texts_test {

namespace {

// One row of the usage table. The three numbers go into a policy and expected holds the whole
// finished sentence, so a change to any word of the line shows up here.
struct UsageCase
{
    // Becomes the last part of the test's name. GoogleTest accepts just letters, digits and
    // underscores there, and the names within one table must differ.
    const char *name;
    qint64 used;
    qint64 max;
    // Counted in bytes. The line shows it in decimal megabytes, so 25'000'000 reads as 25 MB.
    qint64 siteBytes;
    const char *expected;
};

class UsageLine : public testing::TestWithParam<UsageCase>
{
};

TEST_P(UsageLine, JoinsTheCountsAndTheSiteLimit)
{
    // Starts from the default policy and sets three fields, so a row says nothing about how the
    // policy's other fields might affect the line.
    HostingPolicyDTO policy;
    policy.projectsUsed = GetParam().used;
    policy.policy.maxProjectsPerOwner = GetParam().max;
    policy.policy.maxSiteBytes = GetParam().siteBytes;
    // The sentence contains an em dash, which takes several bytes in UTF-8. Reading it as Latin-1
    // would turn it into other characters and fail the comparison.
    EXPECT_EQ(hostingUsageLine(policy), QString::fromUtf8(GetParam().expected));
}

// The rows pin down the number format. Sizes below ten megabytes get one decimal and larger ones
// get none: 5'000'000 gives 5.0 MB and 25'000'000 gives 25 MB. That choice is made before
// rounding, so 9'990'000, which is 9.99, comes out as 10.0 MB and not 10 MB. Counts stay plain
// digits, as in 1200 of 10000, with no separator from the locale.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsageLine,
    testing::Values(
        UsageCase {"Example", 2, 5, 25'000'000,
                   "2 of 5 used. Each project can be up to 25 MB. Only built files are published — "
                   "never your source."},
        UsageCase {"BelowTenWithOneDecimal", 3, 10, 5'000'000,
                   "3 of 10 used. Each project can be up to 5.0 MB. Only built files are published "
                   "— never your source."},
        UsageCase {"RoundsUpToTenStillWithADecimal", 0, 1, 9'990'000,
                   "0 of 1 used. Each project can be up to 10.0 MB. Only built files are published "
                   "— never your source."},
        UsageCase {"NoDigitGrouping", 1200, 10000, 50'000'000,
                   "1200 of 10000 used. Each project can be up to 50 MB. Only built files are "
                   "published — never your source."}),
    [](const testing::TestParamInfo<UsageCase> &info) { return std::string(info.param.name); });

TEST(HostedProjectsHint, TellsHowToPublishTheFirstOrTheNext)
{
    // The flag says whether the person already has a project. The checks look at how the hint
    // begins and ends, so the instructions in the middle can be reworded without touching this
    // test.
    EXPECT_TRUE(hostedProjectsHint(false).startsWith("Nothing published yet. "));
    EXPECT_TRUE(hostedProjectsHint(false).endsWith("The project then shows up here."));
    EXPECT_TRUE(hostedProjectsHint(true).startsWith("To publish something new, "));
}

// One row of the link table: a complete project and the pair of actions it should allow.
struct LinkCase
{
    const char *name;
    HostedProjectDTO project;
    // The first flag is for opening the link and the second for copying it, so {false, true} means
    // the link can be copied but not opened.
    HostedProjectLinkActions expected;
};

// Builds a project for a table row. The default link is a plain https one, so rows about the state
// differ in nothing else. Passing std::nullopt as the last argument gives a project with no link
// at all.
HostedProjectDTO project(HostedProjectState state, std::optional<QString> deployment,
                         std::optional<bool> liveKnown,
                         std::optional<QString> url = QStringLiteral("https://site.example.test"))
{
    // Designated initializers have to follow the order in which HostedProjectDTO declares its
    // fields, so a field added here must go in its declared place.
    return {.id = QStringLiteral("hp_1"),
            .name = QStringLiteral("Site"),
            .url = std::move(url),
            .state = state,
            .activeDeploymentId = std::move(deployment),
            .liveKnown = liveKnown};
}

class LinkActions : public testing::TestWithParam<LinkCase>
{
};

TEST_P(LinkActions, FollowTheLiveStateAndTheScheme)
{
    // Compares both flags at once, so a row fails if either opening or copying is decided wrongly.
    EXPECT_EQ(hostedProjectLinkActions(GetParam().project), GetParam().expected);
}

using S = HostedProjectState;
// The id of a live version. Rows that pass {} in its place get an empty optional, which means no
// version is live as far as the record tells.
const QString dep = QStringLiteral("dep_1");

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkActions,
    testing::Values(
        LinkCase {"LiveWithADeployment", project(S::Active, dep, std::nullopt), {true, true}},
        LinkCase {"UnsettledStillOffersTheLink", project(S::Active, {}, false), {true, true}},
        LinkCase {"NotPublishedKnown", project(S::Active, {}, true), {false, false}},
        LinkCase {"NotPublishedUnsaid", project(S::Active, {}, std::nullopt), {false, false}},
        LinkCase {"Unpublished", project(S::Unpublished, dep, std::nullopt), {false, false}},
        LinkCase {"Suspended", project(S::Suspended, dep, std::nullopt), {false, false}},
        LinkCase {"Deleting", project(S::Deleting, dep, std::nullopt), {false, false}},
        LinkCase {"Deleted", project(S::Deleted, dep, std::nullopt), {false, false}},
        LinkCase {"UnknownState", project(S::Unknown, dep, std::nullopt), {false, false}},
        LinkCase {"NoUrl", project(S::Active, dep, std::nullopt, std::nullopt), {false, false}},
        LinkCase {"UrlThatDoesNotParse",
                  project(S::Active, dep, std::nullopt, QStringLiteral("https://a b%zz")),
                  {false, false}},
        // The link comes from the server: only https reaches the system opener.
        LinkCase {"PlainHttpIsCopiedNotOpened",
                  project(S::Active, dep, std::nullopt, QStringLiteral("http://site.test")),
                  {false, true}},
        LinkCase {"FileSchemeIsCopiedNotOpened",
                  project(S::Active, dep, std::nullopt, QStringLiteral("file:///bin/sh")),
                  {false, true}}),
    [](const testing::TestParamInfo<LinkCase> &info) { return std::string(info.param.name); });

// The desktop's autostart has no approval step: no summary sends the person to look for one.
TEST(LoginItemSummaryTexts, NoneAsksForAnApprovalInSystemSettings)
{
    // Goes through both settings of the preference with each status the helper lists, so a status
    // added to that list is covered without a new row. No error is passed, because a failed
    // switch-on shows the error itself as its detail, and that wording is not the summary's own.
    for (const bool hostingOn : {false, true})
        for (const LoginItemStatus status : allLoginItemStatuses()) {
            const LoginItemSummary summary = loginItemSummary(hostingOn, status, std::nullopt);
            // The title is searched without regard to case, while the detail below must merely
            // avoid the exact words "System Settings". The streamed text names the summary that
            // failed, which the loop would otherwise leave open.
            EXPECT_FALSE(summary.title.contains(QStringLiteral("approval"), Qt::CaseInsensitive))
                << summary.title.toStdString();
            EXPECT_FALSE(summary.detail.contains(QStringLiteral("System Settings")))
                << summary.detail.toStdString();
        }
}

// One row of the login item table: the three inputs of the summary, then the three things it
// produces.
struct SummaryCase
{
    const char *name;
    // What the person chose, which can disagree with status, what the system reports. Most of the
    // wording exists to explain such a disagreement.
    bool hostingOn;
    LoginItemStatus status;
    // The message kept from the last failed change. It may be out of date, so several rows check
    // that it is left out of the summary.
    std::optional<QString> lastError;
    const char *title;
    const char *detail;
    // Whether the summary comes with a way to the list of login items, where the person can look
    // or change something.
    bool offersLoginItems;
};

class Summary : public testing::TestWithParam<SummaryCase>
{
};

TEST_P(Summary, ReadsThePreferenceTheStatusAndTheError)
{
    // A reference is enough, since GoogleTest keeps the parameter alive for as long as the test
    // runs.
    const SummaryCase &c = GetParam();
    const LoginItemSummary summary = loginItemSummary(c.hostingOn, c.status, c.lastError);
    // Several titles and details contain a curly apostrophe, so they are read as UTF-8 like the
    // usage line.
    EXPECT_EQ(summary.title, QString::fromUtf8(c.title));
    EXPECT_EQ(summary.detail, QString::fromUtf8(c.detail));
    EXPECT_EQ(summary.offersLoginItems, c.offersLoginItems);
}

using L = LoginItemStatus;
// A QString, so that it converts straight to the optional lastError. The rows that show it spell
// the same text out again as their expected detail, and the two must be changed together.
const QString failure = QStringLiteral("Could not write x: Permission denied");
const char offDetail[] = "Dizuri starts only when you open it.";
const char stillDetail[]
    = "Dizuri will keep starting at login until it is removed from Startup Applications.";

// With hosting off, just the status Enabled matters: it gives the warning that the program still
// starts, and any other status reads Off. With hosting on, Enabled wins over a stored error. Next
// comes the error, so NotFound with a failure reads "Couldn’t turn on" and not "Needs turning on
// again". The status picks the text when there is no error.
INSTANTIATE_TEST_SUITE_P(
    Cases, Summary,
    testing::Values(
        SummaryCase {"OffNotRegistered", false, L::NotRegistered, {}, "Off", offDetail, false},
        SummaryCase {"OffUnknownWithError", false, L::Unknown, failure, "Off", offDetail, false},
        SummaryCase {"OffNotFound", false, L::NotFound, {}, "Off", offDetail, false},
        SummaryCase {"OffButStillEnabled",
                     false,
                     L::Enabled,
                     {},
                     "Still in Startup Applications",
                     stillDetail,
                     true},
        // A failed unregister's error stays stored but is not shown while hosting is off.
        SummaryCase {"OffFailedUnregister", false, L::Enabled, failure,
                     "Still in Startup Applications", stillDetail, true},
        SummaryCase {"On",
                     true,
                     L::Enabled,
                     {},
                     "On",
                     "Dizuri starts when you log in to this computer.",
                     false},
        SummaryCase {"OnIgnoresAnOldError", true, L::Enabled, failure, "On",
                     "Dizuri starts when you log in to this computer.", false},
        SummaryCase {"FailedNotRegistered", true, L::NotRegistered, failure, "Couldn’t turn on",
                     "Could not write x: Permission denied", true},
        SummaryCase {"FailedNotFound", true, L::NotFound, failure, "Couldn’t turn on",
                     "Could not write x: Permission denied", true},
        SummaryCase {"FailedUnknown", true, L::Unknown, failure, "Couldn’t turn on",
                     "Could not write x: Permission denied", true},
        SummaryCase {"RemovedByThePerson",
                     true,
                     L::NotRegistered,
                     {},
                     "Off in Startup Applications",
                     "Dizuri was removed from Startup Applications, so it won’t start at login. "
                     "Turn this off and on again to add it back.",
                     true},
        SummaryCase {"Moved",
                     true,
                     L::NotFound,
                     {},
                     "Needs turning on again",
                     "Dizuri has moved since this was turned on. Turn this off and on again.",
                     false},
        SummaryCase {"Unknown",
                     true,
                     L::Unknown,
                     {},
                     "Unknown",
                     "The system didn’t say whether Dizuri will start at login.",
                     true}),
    [](const testing::TestParamInfo<SummaryCase> &info) { return std::string(info.param.name); });

} // namespace

} // namespace hosting_texts_test

/*
 * Checks the rules that turn server values into what the settings show and allow: role words into
 * roles and permissions, errors into messages, timestamps into short ages. Most checks are tables,
 * where each row becomes a test of its own and a parameterized body compares one result with the
 * expected value. The store test is the one with state: it takes a single store through a series
 * of roles, so the order of its steps matters. Ages are measured against a fixed moment passed in,
 * which keeps them independent of the clock.
 */
#include "api/api_error.h"
#include "app/settings/settings_api.h"
#include "app/settings/settings_store.h"
#include "app/settings/settings_texts.h"
#include "app/settings/workspace_role.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <stdexcept>

// The file's own namespace: test programs compile several files as one unit.
namespace settings_texts_test {

// One row of the role table. The name becomes part of the test's name, so it must be unique in the
// table and made of letters, digits or underscores.
struct RoleCase
{
    const char *name;
    std::optional<QString> text;
    WorkspaceRole role;
};

class WorkspaceRoleParsing : public testing::TestWithParam<RoleCase>
{
};

// Case is ignored but nothing is trimmed: "OWNER" gives Owner, while " owner" with its leading
// space gives Unknown. A missing value gives Unknown too, not an error.
TEST_P(WorkspaceRoleParsing, LowerCasesAndComparesWhole)
{
    EXPECT_EQ(WorkspaceRoles::fromString(GetParam().text), GetParam().role);
}

INSTANTIATE_TEST_SUITE_P(
    Strings, WorkspaceRoleParsing,
    testing::Values(RoleCase {"Owner", "owner", WorkspaceRole::Owner},
                    RoleCase {"UpperCaseOwner", "OWNER", WorkspaceRole::Owner},
                    RoleCase {"Admin", "Admin", WorkspaceRole::Admin},
                    RoleCase {"Member", "member", WorkspaceRole::Member},
                    RoleCase {"Viewer", "viewer", WorkspaceRole::Viewer},
                    RoleCase {"LeadingSpace", " owner", WorkspaceRole::Unknown},
                    RoleCase {"OtherWord", "editor", WorkspaceRole::Unknown},
                    RoleCase {"Empty", "", WorkspaceRole::Unknown},
                    RoleCase {"Missing", std::nullopt, WorkspaceRole::Unknown}),
    [](const auto &info) { return std::string(info.param.name); });

// Follows one store from Viewer to Owner, back to Viewer and on to Unknown. Each step starts from
// the role the step before it left.
TEST(SettingsStoreTest, ANewStoreIsAViewerSoOwnerOnlyActionsAreRefused)
{
    SettingsStore store(std::make_unique<NullSettingsAPI>());
    EXPECT_EQ(store.capabilities().role, WorkspaceRole::Viewer);
    EXPECT_FALSE(store.capabilities().isOwner());
    EXPECT_FALSE(store.capabilities().canRename());

    // Attached after construction, so it counts the changes made from here on.
    QSignalSpy changed(&store, &SettingsStore::capabilitiesChanged);
    store.adoptRole(WorkspaceDTO {.id = "ws_1", .role = "owner"});
    EXPECT_TRUE(store.capabilities().isOwner());
    // Not found and a server conflict say nothing about the user's rights, so neither may touch
    // the role or emit the signal.
    store.noteRefusal(APIError::notFound());
    store.noteRefusal(APIError::server("conflict", "Busy."));
    EXPECT_EQ(store.capabilities().role, WorkspaceRole::Owner) << "only a refusal lowers it";
    store.noteRefusal(APIError::forbidden("forbidden"));
    EXPECT_EQ(store.capabilities().role, WorkspaceRole::Viewer);
    // One signal for adopting Owner and one for the forbidden error; the two errors in between
    // added none.
    EXPECT_EQ(changed.count(), 2);
    // A word that isn't known replaces the current role with Unknown instead of leaving the last
    // good one in place.
    store.adoptRole(WorkspaceDTO {.id = "ws_1", .role = "tyrant"});
    EXPECT_EQ(store.capabilities().role, WorkspaceRole::Unknown);
    EXPECT_FALSE(store.capabilities().canRename()) << "an unknown role is no owner";
}

// The pairs hold canRename first and isOwner second. Admin is the row that tells them apart: it
// may rename without being an owner.
TEST(SettingsStoreTest, RoleGatesFollowTheRole)
{
    const auto gates = [](WorkspaceRole role) {
        const WorkspaceCapabilities capabilities {role};
        return std::pair(capabilities.canRename(), capabilities.isOwner());
    };
    EXPECT_EQ(gates(WorkspaceRole::Owner), std::pair(true, true));
    EXPECT_EQ(gates(WorkspaceRole::Admin), std::pair(true, false));
    EXPECT_EQ(gates(WorkspaceRole::Member), std::pair(false, false));
    // Unknown is a role of its own in code but reads as "Viewer" on screen, so the label can't be
    // used to tell the two apart.
    EXPECT_EQ(WorkspaceRoles::label(WorkspaceRole::Unknown), "Viewer");
    EXPECT_EQ(WorkspaceRoles::label(WorkspaceRole::Admin), "Admin");
}

struct ErrorCase
{
    const char *name;
    APIError error;
    QString text;
};

class APIErrorMessage : public testing::TestWithParam<ErrorCase>
{
};

// Several rows carry a request id such as "req_1"; comparing the whole text proves that it doesn't
// leak into the message.
TEST_P(APIErrorMessage, GivesOneShortTextPerKindWithoutRequestIds)
{
    EXPECT_EQ(apiErrorMessage(GetParam().error), GetParam().text);
}

// Server errors are the kind whose own message is passed on, with its spaces and markup untouched.
// Unauthorized, forbidden and the like get fixed wording, whatever code or id they carry.
INSTANTIATE_TEST_SUITE_P(
    Kinds, APIErrorMessage,
    testing::Values(
        ErrorCase {"Unauthorized", APIError::unauthorized("req_1"),
                   "Your session expired. Sign in again."},
        ErrorCase {"Forbidden", APIError::forbidden("forbidden", "req_1"),
                   "You don't have permission to do that."},
        ErrorCase {"NotFound", APIError::notFound("req_1"), "That item no longer exists."},
        ErrorCase {"RateLimited", APIError::rateLimited(),
                   "Too many requests. Try again in a moment."},
        ErrorCase {
            "ServerMessageUnchanged",
            APIError::server("confirm_name_mismatch", "  Name <b>does not</b> match ", "req_9"),
            "  Name <b>does not</b> match "},
        ErrorCase {"Offline", APIError::offline(),
                   "You're offline. This action needs a connection."},
        ErrorCase {"Decoding", APIError::decoding(), "Something went wrong. Try again."},
        ErrorCase {"Cancelled", APIError::cancelled(), ""}),
    [](const auto &info) { return std::string(info.param.name); });

// Values that aren't an APIError, even a plain string, are accepted, and their own words ("disk
// full", "boom") are not shown.
TEST(APIErrorMessageTest, AnyOtherErrorGetsTheGenericText)
{
    EXPECT_EQ(apiErrorMessage(std::runtime_error("disk full")), "Something went wrong. Try again.");
    EXPECT_EQ(apiErrorMessage(QStringLiteral("boom")), "Something went wrong. Try again.");
}

struct AgeCase
{
    const char *name;
    std::optional<QString> timestamp;
    QString text;
};

class ShortRelativeAge : public testing::TestWithParam<AgeCase>
{
};

// "now" is 2026-12-19T12:00:00Z; each row is a timestamp that far before it.
TEST_P(ShortRelativeAge, ReadsEachBoundary)
{
    // The dash is the fallback handed in for a timestamp that is missing or can't be read, so the
    // rows expecting it test that path.
    const QDateTime now = QDateTime::fromString("2026-12-19T12:00:00Z", Qt::ISODate);
    EXPECT_EQ(shortRelativeAgeText(GetParam().timestamp, "—", now), GetParam().text);
}

// Keeps the milliseconds in the text: 59'900 gives 11:59:00.100, which is still "just now". Cut to
// whole seconds it would be 11:59:00, a full minute, and the row would fail. A negative value
// gives a time after now.
QString before(qint64 milliseconds)
{
    const QDateTime now = QDateTime::fromString("2026-12-19T12:00:00Z", Qt::ISODate);
    return now.addMSecs(-milliseconds).toString(Qt::ISODateWithMs);
}

// These are milliseconds in 64 bits: 720 days come to 62,208,000,000, too many for a 32-bit
// integer.
constexpr qint64 second = 1000;
constexpr qint64 minute = 60 * second;
constexpr qint64 hour = 60 * minute;
constexpr qint64 day = 24 * hour;

// Ages round down, with months of 30 days and years of 360: day 359 is 11 months and day 360 a
// year. A quarter second decides between "5m ago" and "4m ago", as 11:55:00.250 is 299.75 seconds
// back. An offset is converted first, so 13:55 at +02:00 equals 11:55 UTC, but a time without a
// zone gets the fallback. Future times count as "just now".
INSTANTIATE_TEST_SUITE_P(
    Ages, ShortRelativeAge,
    testing::Values(AgeCase {"NoTimestamp", std::nullopt, "—"},
                    AgeCase {"Seconds59_9", before(59'900), "just now"},
                    AgeCase {"Seconds60", before(60 * second), "1m ago"},
                    AgeCase {"Seconds3599", before(3599 * second), "59m ago"},
                    AgeCase {"Seconds3600", before(hour), "1h ago"},
                    AgeCase {"Seconds86399", before(86'399 * second), "23h ago"},
                    AgeCase {"Day", before(day), "1d ago"},
                    AgeCase {"Days29Hours23Minutes59", before(29 * day + 23 * hour + 59 * minute),
                             "29d ago"},
                    AgeCase {"Days30", before(30 * day), "1mo ago"},
                    AgeCase {"Days359", before(359 * day), "11mo ago"},
                    AgeCase {"Days360", before(360 * day), "1y ago"},
                    AgeCase {"Days720", before(720 * day), "2y ago"},
                    AgeCase {"HourInTheFuture", before(-hour), "just now"},
                    AgeCase {"WithoutFraction", "2026-12-19T11:55:00Z", "5m ago"},
                    AgeCase {"WithFraction", "2026-12-19T11:55:00.250Z", "4m ago"},
                    AgeCase {"WithOffset", "2026-12-19T13:55:00+02:00", "5m ago"},
                    AgeCase {"SpaceWithoutZone", "2026-12-19 11:55:00", "—"},
                    AgeCase {"NotADate", "yesterday", "—"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace settings_texts_test

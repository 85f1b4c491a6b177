// The one mapping from a client error to what a collections panel shows, and its texts.
#include "api/api_error.h"
#include "memory/collections/collections_load.h"

#include <gtest/gtest.h>

namespace collections_load_test {

// One client error with the case, title and message it must turn into. Adding a row to the list
// below is enough to cover another error.
struct Mapping
{
    const char *name;
    APIError error;
    CollectionsLoadError::Case shown;
    const char *title;
    const char *message;
};

class ErrorMapping : public testing::TestWithParam<Mapping>
{
};

// Kind, title and message are checked apart, because several errors share a kind and title but
// differ in their message.
TEST_P(ErrorMapping, ReadsAsWritten)
{
    const CollectionsLoadError mapped = CollectionsLoadError::fromError(GetParam().error);
    EXPECT_EQ(mapped.kind(), GetParam().shown);
    EXPECT_EQ(mapped.title(), QString::fromUtf8(GetParam().title));
    EXPECT_EQ(mapped.message(), QString::fromUtf8(GetParam().message));
}

using Case = CollectionsLoadError::Case;

// Server errors are sorted by their code. "stale" and "conflict" become SyncConflict and their own
// message is dropped for a fixed one. Another code, such as "duplicate_name", keeps the server's
// message under the generic title. The match is case-sensitive, so "Conflict" with a capital stays
// generic and shows "Changed.". Both forbidden codes give the same text, and decoding and
// cancelled errors share one fallback line.
INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorMapping,
    testing::Values(
        Mapping {"Unauthorized", APIError::unauthorized("no-workspace"), Case::Generic,
                 "Couldn’t load", "Your session expired. Sign in again."},
        Mapping {"ForbiddenByRole", APIError::forbidden("insufficient_role"), Case::Permission,
                 "Not available to your role",
                 "Your workspace role can view but not change this. Ask an admin for access."},
        Mapping {"ForbiddenOtherwise", APIError::forbidden("forbidden"), Case::Permission,
                 "Not available to your role",
                 "Your workspace role can view but not change this. Ask an admin for access."},
        Mapping {"NotFound", APIError::notFound(), Case::Deleted, "This collection is gone",
                 "Someone removed this collection. Its objects are still in your workspace."},
        Mapping {"RateLimited", APIError::rateLimited(), Case::Generic, "Couldn’t load",
                 "Too many requests — try again shortly."},
        Mapping {"Stale", APIError::server("stale", "x"), Case::SyncConflict, "Out of sync",
                 "This changed elsewhere while you were away. Refresh to get the latest."},
        Mapping {"Conflict", APIError::server("conflict", "anything"), Case::SyncConflict,
                 "Out of sync",
                 "This changed elsewhere while you were away. Refresh to get the latest."},
        Mapping {"ConflictInCapitals", APIError::server("Conflict", "Changed."), Case::Generic,
                 "Couldn’t load", "Changed."},
        Mapping {"DuplicateName",
                 APIError::server("duplicate_name", "A collection with that name already exists."),
                 Case::Generic, "Couldn’t load", "A collection with that name already exists."},
        Mapping {"Offline", APIError::offline(), Case::Offline, "Offline",
                 "You're offline. Reconnect to refresh."},
        Mapping {"Decoding", APIError::decoding(), Case::Generic, "Couldn’t load",
                 "Couldn’t load right now."},
        Mapping {"Cancelled", APIError::cancelled(), Case::Generic, "Couldn’t load",
                 "Couldn’t load right now."}),
    [](const testing::TestParamInfo<Mapping> &info) { return std::string(info.param.name); });

// Two generic errors are equal only if their messages are, so a change from "a" to "b" counts as a
// new value. Offline and deleted have fixed texts and differ by their kind.
TEST(CollectionsLoadError, GenericValuesCompareByMessage)
{
    EXPECT_EQ(CollectionsLoadError::generic("a"), CollectionsLoadError::generic("a"));
    EXPECT_NE(CollectionsLoadError::generic("a"), CollectionsLoadError::generic("b"));
    EXPECT_EQ(CollectionsLoadError::offline(), CollectionsLoadError::offline());
    EXPECT_NE(CollectionsLoadError::offline(), CollectionsLoadError::deleted());
}

} // namespace collections_load_test

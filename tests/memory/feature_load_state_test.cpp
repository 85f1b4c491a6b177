// The load state of cloud-backed pages: what each API error shows, and equality.
#include "api/api_error.h"
#include "memory/feature_load_state.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace feature_load_state_test {

namespace {

// Each row of a table pairs an API error with the load state it must become, and one parameterized
// test converts the error and compares the result through the state's own equality. The equality
// test at the end backs the table: if the comparison ignored payloads, rows that differ in nothing
// but their text could not fail.
struct ErrorCase
{
    // Becomes the suffix of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char *name;
    APIError error;
    FeatureLoadState state;
};

class FeatureLoadStateFromError : public testing::TestWithParam<ErrorCase>
{
};

TEST_P(FeatureLoadStateFromError, ShowsTheCasesText)
{
    EXPECT_EQ(FeatureLoadState::fromError(GetParam().error), GetParam().state);
}

// Texts are compared whole. "Database is down." with "req_7" gives "Database is down. (ref:
// req_7)", and an empty message still gets the suffix, so the text then starts with a space. A
// cancelled request maps back to the loading state and so shows no error.
INSTANTIATE_TEST_SUITE_P(
    Errors, FeatureLoadStateFromError,
    testing::Values(
        ErrorCase {"Unauthorized", APIError::unauthorized("r"),
                   FeatureLoadState::permissionDenied()},
        ErrorCase {"Forbidden", APIError::forbidden("forbidden"),
                   FeatureLoadState::permissionDenied()},
        ErrorCase {"NotFound", APIError::notFound("r9"),
                   FeatureLoadState::serverError("We couldn't find this workspace's data.")},
        ErrorCase {"RateLimited", APIError::rateLimited(),
                   FeatureLoadState::serverError("Too many requests. Try again in a moment.")},
        ErrorCase {"ServerMessageAndReference",
                   APIError::server("boom", "Database is down.", "req_7"),
                   FeatureLoadState::serverError("Database is down. (ref: req_7)")},
        ErrorCase {"EmptyServerMessage", APIError::server("boom", "", "req_8"),
                   FeatureLoadState::serverError(" (ref: req_8)")},
        ErrorCase {"Offline", APIError::offline(), FeatureLoadState::offlineNoCache()},
        ErrorCase {"Decoding", APIError::decoding(),
                   FeatureLoadState::serverError("We received an unexpected response.")},
        ErrorCase {"CancelledStaysLoading", APIError::cancelled(),
                   FeatureLoadState::initialLoading()}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FeatureLoadState, EqualityComparesCaseAndPayload)
{
    using Source = FeatureLoadState::DataSource;
    EXPECT_EQ(FeatureLoadState(), FeatureLoadState::initialLoading());
    EXPECT_EQ(FeatureLoadState::loaded(Source::live()), FeatureLoadState::loaded(Source::live()));
    EXPECT_EQ(FeatureLoadState::serverError("M"), FeatureLoadState::serverError("M"));
    EXPECT_FALSE(FeatureLoadState::serverError("M") == FeatureLoadState::serverError("N"));
    // The label is "L" on both sides, so the kind of source alone must make the states differ; the
    // next check keeps the kind and changes the label.
    EXPECT_FALSE(FeatureLoadState::loaded(Source::cache("L"))
                 == FeatureLoadState::loaded(Source::sessionOnly("L")));
    EXPECT_FALSE(FeatureLoadState::loaded(Source::cache("L"))
                 == FeatureLoadState::loaded(Source::cache("K")));
    EXPECT_FALSE(FeatureLoadState::empty() == FeatureLoadState::loaded(Source::live()));
}

} // namespace

} // namespace feature_load_state_test

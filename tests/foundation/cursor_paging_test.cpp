#include "foundation/cursor_paging.h"

#include <gtest/gtest.h>

#include <functional>

// The file's own namespace: test programs compile several files as one unit.
namespace cursor_paging_test {

namespace {

// A request begun on a list that has a next page, something happening before its answer comes,
// and whether the answer still belongs to the list.
struct AnswerCase
{
    const char *name;
    bool nextPage; // else the first page
    std::function<void(CursorPaging &)> meanwhile;
    bool current;
};

class CursorPagingAnswer : public testing::TestWithParam<AnswerCase>
{
};

TEST_P(CursorPagingAnswer, IsDroppedOnlyWhenALoadBeganAfterItsRequest)
{
    CursorPaging paging;
    paging.beginLoad();
    paging.setNextCursor(QStringLiteral("obj-100"));
    const CursorPaging::Request request
        = GetParam().nextPage ? paging.nextPage().value() : paging.beginLoad();
    GetParam().meanwhile(paging);
    EXPECT_EQ(paging.isCurrent(request), GetParam().current);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, CursorPagingAnswer,
    testing::Values(AnswerCase {"FirstPageAlone", false, [](CursorPaging &) {}, true},
                    AnswerCase {"FirstPageOvertakenByALoad", false,
                                [](CursorPaging &paging) { paging.beginLoad(); }, false},
                    AnswerCase {"NextPageAlone", true, [](CursorPaging &) {}, true},
                    AnswerCase {"NextPageOvertakenByALoad", true,
                                [](CursorPaging &paging) { paging.beginLoad(); }, false},
                    AnswerCase {"NextPageWhileTheCursorMovedOn", true,
                                [](CursorPaging &paging) {
                                    paging.setNextCursor(QStringLiteral("obj-200"));
                                },
                                true}),
    [](const testing::TestParamInfo<AnswerCase> &info) { return std::string(info.param.name); });

TEST(CursorPaging, ANextPageIsAskedFromTheCursorOfTheLastPageTaken)
{
    CursorPaging paging;
    EXPECT_FALSE(paging.hasMore());
    EXPECT_FALSE(paging.nextPage()) << "nothing loaded yet";
    const CursorPaging::Request first = paging.beginLoad();
    EXPECT_EQ(first.cursor, std::nullopt);
    paging.setNextCursor(QStringLiteral("obj-100"));
    EXPECT_TRUE(paging.hasMore());
    EXPECT_EQ(paging.nextPage()->cursor, QStringLiteral("obj-100"));
    paging.setNextCursor(std::nullopt);
    EXPECT_FALSE(paging.hasMore());
    EXPECT_FALSE(paging.nextPage()) << "the last page was taken";
}

TEST(CursorPaging, ALoadKeepsTheCursorUntilItsOwnPageComes)
{
    // A failed load leaves the list and its cursor as they were.
    CursorPaging paging;
    paging.beginLoad();
    paging.setNextCursor(QStringLiteral("obj-100"));
    paging.beginLoad();
    EXPECT_EQ(paging.nextCursor(), QStringLiteral("obj-100"));
}

} // namespace

} // namespace cursor_paging_test

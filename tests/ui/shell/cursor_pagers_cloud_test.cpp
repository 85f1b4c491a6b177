// Every cursor pager of the program, over the lists the stand-in really pages: a full page with
// one record the program cannot read still leads to the next page, so every good record is
// shown; and a page larger than the program reads is read in smaller pages, not lost whole.
#include "list_seeder.h"
#include "tallowin_kit/network_reply.h"
#include "ui/shell/cursor_pagers.h"

#include <gtest/gtest.h>

// The pager's own name in the test's name and its failures.
inline void PrintTo(const CursorPager &pager, std::ostream *os)
{
    *os << pager.name.toStdString();
}

namespace cursor_pagers_cloud_test {

namespace {

using ListSeeder::Record;
using ListSeeder::Seeder;

class CursorPagersOverTheStandIn : public ::testing::TestWithParam<CursorPager>
{
protected:
    // Every page of the list as the pager follows it, from the first; the ids shown.
    QStringList readAll(const CursorPager &pager, QList<ListPage<QStringList>> *pages = nullptr)
    {
        QStringList shown;
        std::optional<QString> cursor;
        for (int page = 0; page < 100; ++page) {
            const std::optional<APIResult<ListPage<QStringList>>> read = TestSupport::runTask(
                pager.readIds(*standIn.client, pager.list(standIn.ws), cursor, pager.pageSize));
            EXPECT_TRUE(read && *read)
                << (read && !*read ? read->error().errorDescription().toStdString()
                                   : std::string("no answer"));
            if (!read || !*read)
                break;
            shown += read->value().data;
            if (pages)
                *pages << read->value();
            if (!read->value().next)
                break;
            cursor = read->value().next;
        }
        return shown;
    }

    TestSupport::StandInClient standIn;
};

TEST_P(CursorPagersOverTheStandIn, AFullPageWithOneUnreadableRecordStillLeadsToTheNextPage)
{
    const CursorPager &pager = GetParam();
    ASSERT_TRUE(standIn.cloud);
    Seeder seeder(standIn, pager.list(standIn.ws).request(std::nullopt, pager.pageSize));
    ASSERT_TRUE(seeder.knowsRoute()) << "a pager of a list this test cannot fill";
    // A full first page with its one unreadable record in the middle, and a second page.
    QStringList good;
    QString unreadable;
    for (int i = 0; i < pager.pageSize + 3; ++i) {
        if (i == pager.pageSize / 2)
            unreadable = seeder.put(i, Record::Unreadable);
        else
            good << seeder.put(i, Record::Good);
    }

    QList<ListPage<QStringList>> pages;
    const QStringList shown = readAll(pager, &pages);
    ASSERT_FALSE(pages.isEmpty());
    EXPECT_EQ(pages.first().sent, pager.pageSize) << "the page as the server sent it";
    EXPECT_GE(pages.size(), 2);
    EXPECT_EQ(shown.join(' ').toStdString(), good.join(' ').toStdString());
    EXPECT_FALSE(shown.contains(unreadable));
}

TEST_P(CursorPagersOverTheStandIn, APageOverTheSizeCapIsReadInSmallerPages)
{
    const CursorPager &pager = GetParam();
    ASSERT_TRUE(standIn.cloud);
    Seeder seeder(standIn, pager.list(standIn.ws).request(std::nullopt, pager.pageSize));
    ASSERT_TRUE(seeder.knowsRoute()) << "a pager of a list this test cannot fill";
    // A dozen records of 3 MiB fit one page of the pager's size, and pass what a reply may weigh.
    const int count = std::min(pager.pageSize, 12);
    ASSERT_GT(qint64(count) * 3 * 1024 * 1024, TallowinKit::InputLimits::maxBodyBytes);
    QStringList all;
    for (int i = 0; i < count; ++i)
        all << seeder.put(i, Record::Large);

    QList<ListPage<QStringList>> pages;
    const QStringList shown = readAll(pager, &pages);
    ASSERT_FALSE(pages.isEmpty());
    EXPECT_LT(pages.first().limit, pager.pageSize) << "asked again with fewer records";
    EXPECT_EQ(shown.join(' ').toStdString(), all.join(' ').toStdString());
}

INSTANTIATE_TEST_SUITE_P(Pagers, CursorPagersOverTheStandIn, ::testing::ValuesIn(cursorPagers()),
                         [](const auto &info) { return info.param.name.toStdString(); });

} // namespace

} // namespace cursor_pagers_cloud_test

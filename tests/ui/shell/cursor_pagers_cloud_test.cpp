// Every cursor pager of the program, over the lists the stand-in really pages: a full page with
// one record the program cannot read still leads to the next page, so every good record is
// shown; and a page larger than the program reads is read in smaller pages, not lost whole. The
// same of every read of the newest events, and of a read of a list's first records.
#include "api/list_records.h"
#include "app/needs_you_store.h"
#include "list_seeder.h"
#include "tallowin_kit/network_reply.h"
#include "ui/shell/cursor_pagers.h"

#include <gtest/gtest.h>

// The pager's own name in the test's name and its failures.
inline void PrintTo(const CursorPager &pager, std::ostream *os)
{
    *os << pager.name.toStdString();
}

inline void PrintTo(const NewestEventsReader &reader, std::ostream *os)
{
    *os << reader.name.toStdString();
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

class NewestEventsOverTheStandIn : public ::testing::TestWithParam<NewestEventsReader>
{
protected:
    // The events the reader reads, oldest first, by their ids.
    QStringList read(const NewestEventsReader &reader)
    {
        const std::optional<APIResult<QStringList>> read = TestSupport::runTask(
            reader.readIds(*standIn.client, reader.list(standIn.ws), reader.count));
        EXPECT_TRUE(read && *read)
            << (read && !*read ? read->error().errorDescription().toStdString()
                               : std::string("no answer"));
        return read && *read ? read->value() : QStringList {};
    }

    TestSupport::StandInClient standIn;
};

TEST_P(NewestEventsOverTheStandIn, OneUnreadableEventCostsItselfAndNotTheRead)
{
    const NewestEventsReader &reader = GetParam();
    ASSERT_TRUE(standIn.cloud);
    Seeder seeder(standIn, reader.list(standIn.ws).request(std::nullopt, reader.count));
    ASSERT_TRUE(seeder.knowsRoute()) << "a reader of events this test cannot fill";
    // Three older events, then the newest `count` with one unreadable among them.
    QStringList seeded;
    QString unreadable;
    for (int i = 0; i < reader.count + 3; ++i) {
        if (i == 3 + reader.count / 2)
            seeded << (unreadable = seeder.put(i, Record::Unreadable));
        else
            seeded << seeder.put(i, Record::Good);
    }
    QStringList newest = seeded.mid(3);
    newest.removeOne(unreadable);

    EXPECT_EQ(read(reader).join(' ').toStdString(), newest.join(' ').toStdString());
}

TEST_P(NewestEventsOverTheStandIn, APageOverTheSizeCapIsReadInFewerEventsAndOlderPages)
{
    const NewestEventsReader &reader = GetParam();
    ASSERT_TRUE(standIn.cloud);
    Seeder seeder(standIn, reader.list(standIn.ws).request(std::nullopt, reader.count));
    ASSERT_TRUE(seeder.knowsRoute()) << "a reader of events this test cannot fill";
    // A dozen events of 3 MiB, within what the reader reads, and past what a reply may weigh.
    ASSERT_GE(reader.count, 12);
    ASSERT_GT(qint64(12) * 3 * 1024 * 1024, TallowinKit::InputLimits::maxBodyBytes);
    QStringList all;
    for (int i = 0; i < 12; ++i)
        all << seeder.put(i, Record::Large);

    EXPECT_EQ(read(reader).join(' ').toStdString(), all.join(' ').toStdString());
}

INSTANTIATE_TEST_SUITE_P(Readers, NewestEventsOverTheStandIn,
                         ::testing::ValuesIn(newestEventsReaders()),
                         [](const auto &info) { return info.param.name.toStdString(); });

// The page sizes a read of `count` records up to a list's end asked the stand-in for, in order.
QList<int> limitsAsked(const LocalCloud::LocalCloudServer &cloud)
{
    QList<int> limits;
    for (const LocalCloud::HttpRequest &request : cloud.received()) {
        if (const std::optional<QString> limit = request.queryValue("limit"))
            limits << limit->toInt();
    }
    return limits;
}

TEST(FirstRecords, APageSizeThatFittedIsWhereTheNextPageStartsAndNoneAsksMoreThanRemain)
{
    TestSupport::StandInClient standIn;
    ASSERT_TRUE(standIn.cloud);
    const CursorList cards = NeedsYouStore::blockedCards(standIn.ws);
    Seeder seeder(standIn, cards.request(std::nullopt, NeedsYouStore::pageLimit));
    // A dozen cards of 3 MiB first (ten fit a reply), then small ones past the count read.
    QStringList all;
    for (int i = 0; i < 52; ++i)
        all << seeder.put(i, i < 12 ? Record::Large : Record::Good);
    standIn.cloud->clearReceived();

    const RecordsReading first50 {cards, 50};
    const std::optional<APIResult<QList<CoordinationTask>>> read
        = TestSupport::runTask(readFirstRecords<QList<CoordinationTask>>(*standIn.client, first50));
    ASSERT_TRUE(read && *read);
    QStringList ids;
    for (const CoordinationTask &card : read->value())
        ids << card.id;
    EXPECT_EQ(ids.join(' ').toStdString(), all.mid(0, 50).join(' ').toStdString());
    // Halved to six, which fits; grown back from there by doubling, and the last page asks for
    // the eight still to read.
    EXPECT_EQ(limitsAsked(*standIn.cloud), (QList<int> {50, 25, 12, 6, 12, 24, 8}));
}

} // namespace

} // namespace cursor_pagers_cloud_test

// Every reader of a list's first records in the program, over the lists the stand-in really
// pages: a list larger than one reply is read to the reader's limit, not lost whole; and a
// record the program cannot read costs itself, the list still filling to the limit.
#include "list_seeder.h"
#include "tallowin_kit/network_reply.h"
#include "ui/shell/records_readers.h"

#include <gtest/gtest.h>

// The reader's own name in the test's name and its failures.
inline void PrintTo(const RecordsReader &reader, std::ostream *os)
{
    *os << reader.name.toStdString();
}

namespace records_readers_cloud_test {

namespace {

using ListSeeder::Record;
using ListSeeder::Seeder;

class RecordsReadersOverTheStandIn : public ::testing::TestWithParam<RecordsReader>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(standIn.cloud);
        seeder.emplace(standIn, reading.list.request(std::nullopt, reading.limit));
        ASSERT_TRUE(seeder->knowsRoute()) << "a reader of a list this test cannot fill";
    }

    // The most records the reader asks for in one request.
    int pageSize() const
    {
        return reading.pageSize > 0 ? std::min(reading.pageSize, reading.limit) : reading.limit;
    }

    // The records the reader shows, by id; none when it fails.
    std::optional<QStringList> shownByTheReader()
    {
        const std::optional<APIResult<QStringList>> read
            = TestSupport::runTask(reader.readIds(*standIn.client, reading));
        EXPECT_TRUE(read && *read)
            << (read && !*read ? read->error().errorDescription().toStdString()
                               : std::string("no answer"));
        if (!read || !*read)
            return std::nullopt;
        return read->value();
    }

    TestSupport::StandInClient standIn;
    const RecordsReader &reader = GetParam();
    const RecordsReading reading = reader.reading(standIn.ws);
    std::optional<Seeder> seeder;
};

TEST_P(RecordsReadersOverTheStandIn, AListLargerThanAReplyIsReadToItsLimit)
{
    // A dozen records of 3 MiB are fewer than the reader's limit and more than a reply may weigh.
    const int count = std::min(reading.limit, 12);
    ASSERT_GT(qint64(count) * 3 * 1024 * 1024, TallowinKit::InputLimits::maxBodyBytes);
    QStringList all;
    for (int i = 0; i < count; ++i)
        all << seeder->put(i, Record::Large);

    const std::optional<QStringList> shown = shownByTheReader();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->join(' ').toStdString(), all.join(' ').toStdString());
}

TEST_P(RecordsReadersOverTheStandIn, AnUnreadableRecordCostsItselfAndTheListStillFillsToItsLimit)
{
    // More records than a page, one of the first unreadable.
    const int page = pageSize();
    QStringList good;
    QString unreadable;
    for (int i = 0; i < page + 3; ++i) {
        if (i == page / 2)
            unreadable = seeder->put(i, Record::Unreadable);
        else
            good << seeder->put(i, Record::Good);
    }

    const std::optional<QStringList> shown = shownByTheReader();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->join(' ').toStdString(), good.mid(0, reading.limit).join(' ').toStdString());
    EXPECT_FALSE(shown->contains(unreadable));
}

TEST_P(RecordsReadersOverTheStandIn, AFailedOrCutPageFailsTheReadAndNeverReadsAsAShorterList)
{
    const int page = pageSize();
    // A list of two pages fails at its second; one the reader reads in a page, at its first.
    const bool twoPages = reading.limit > page && page < 200;
    const int count = twoPages ? page + 3 : std::min(page, 3);
    for (int i = 0; i < count; ++i)
        seeder->put(i, Record::Good);

    using LocalCloud::Fault;
    const struct
    {
        const char *name;
        Fault fault;
    } answers[] = {
        {"a server error", Fault::status(500, "internal", "Down")},
        {"a body cut short", Fault::truncate()},
        {"a closed connection", Fault::drop()},
        {"an envelope without its meta", Fault::malformedEnvelope()},
    };
    for (const auto &answer : answers) {
        SCOPED_TRACE(answer.name);
        Fault fault = answer.fault;
        // Every later request too, so no retry reads past it.
        standIn.cloud->faults().clear();
        standIn.cloud->faults().add(fault.on("GET", {}).nth(twoPages ? 2 : 1).times(1000));
        const std::optional<APIResult<QStringList>> read
            = TestSupport::runTask(reader.readIds(*standIn.client, reading));
        ASSERT_TRUE(read) << "no answer";
        EXPECT_FALSE(*read) << "read as " << read->value().size() << " records of " << count;
    }
    standIn.cloud->faults().clear();
}

INSTANTIATE_TEST_SUITE_P(Readers, RecordsReadersOverTheStandIn,
                         ::testing::ValuesIn(recordsReaders()),
                         [](const auto &info) { return info.param.name.toStdString(); });

} // namespace

} // namespace records_readers_cloud_test

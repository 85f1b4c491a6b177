/*
 * Exercises a fixed-capacity ring of debug events, then the event record by itself. The ring tests
 * build on one chain: numbered() makes an event from a sequence number, filled() appends a run of
 * them, and seqs() reduces a ring to the numbers it still holds, oldest first. Positions count
 * appends from 0 and carry on through eviction and clearing, so a stale position finds nothing
 * instead of a newer event.
 */
#include "diagnostics/debug_mirror/debug_event_ring.h"
#include "sample_figures.h"

#include <QJsonObject>
#include <QSet>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace debug_event_ring_test {

DebugEvent numbered(quint64 seq)
{
    DebugEvent event;
    event.seq = seq;
    // The 900 milliseconds matter to the JSON test: the time must come out as 14:07:09Z, with the
    // fraction dropped and not rounded up to 10 seconds.
    event.at = QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9, 900), Qt::UTC);
    event.text = QString::number(seq);
    return event;
}

QList<quint64> seqs(const DebugEventRing &ring)
{
    QList<quint64> out;
    for (const DebugEvent &event : ring.all())
        out.append(event.seq);
    return out;
}

DebugEventRing filled(qsizetype capacity, int appends, QList<qint64> *positions = nullptr)
{
    DebugEventRing ring(capacity);
    for (int i = 0; i < appends; ++i) {
        // Numbers start at 100 so that a position cannot be confused with a sequence number:
        // position 4 holds 104.
        const qint64 position = ring.append(numbered(quint64(100 + i)));
        if (positions)
            positions->append(position);
    }
    return ring;
}

TEST(DebugEventRing, AFullRingKeepsTheNewestAtTheirAbsolutePositions)
{
    QList<qint64> positions;
    DebugEventRing ring = filled(3, 5, &positions);
    EXPECT_EQ(positions, (QList<qint64> {0, 1, 2, 3, 4}));
    EXPECT_EQ(seqs(ring), (QList<quint64> {102, 103, 104}));
    EXPECT_EQ(ring.count(), 3);
    EXPECT_EQ(ring.appended(), 5);
    // Five appends into three slots leave positions 2 to 4, so position 1 has been evicted.
    EXPECT_EQ(ring.event(1), std::nullopt);
    EXPECT_EQ(ring.event(4)->seq, 104u) << "the newest";
    EXPECT_EQ(ring.event(2)->seq, 102u);
    EXPECT_EQ(ring.event(5), std::nullopt) << "not yet appended";
}

TEST(DebugEventRing, ReplaceWorksOnlyOnKeptPositions)
{
    struct Case
    {
        qint64 position;
        bool replaced;
        QList<quint64> after;
    };
    // Position 3 is the middle of the kept 2, 3 and 4, so 103 turns into 900 while its neighbours
    // stay. A refused position leaves the contents as they were.
    const Case cases[] = {
        {1, false, {102, 103, 104}}, {3, true, {102, 900, 104}},   {4, true, {102, 103, 900}},
        {5, false, {102, 103, 104}}, {-1, false, {102, 103, 104}},
    };
    for (const Case &c : cases) {
        DebugEventRing ring = filled(3, 5);
        EXPECT_EQ(ring.replace(c.position, numbered(900)), c.replaced) << c.position;
        EXPECT_EQ(seqs(ring), c.after) << c.position;
    }
}

TEST(DebugEventRing, ClearKeepsPositionsGoingSoOldOnesNeverMatchAgain)
{
    DebugEventRing ring = filled(3, 5);
    ring.clear();
    EXPECT_TRUE(ring.all().isEmpty());
    EXPECT_EQ(ring.capacity(), 3);
    // Clearing empties the slots but not the append count, so the next position is 5 and a caller
    // still holding 4 cannot overwrite the new event.
    EXPECT_EQ(ring.append(numbered(7)), 5);
    EXPECT_EQ(ring.event(4), std::nullopt);
    EXPECT_FALSE(ring.replace(4, numbered(8)));
    EXPECT_EQ(ring.event(5)->seq, 7u);
}

TEST(DebugEventRing, AnEmptyRingHoldsNothing)
{
    DebugEventRing ring(4);
    EXPECT_TRUE(ring.all().isEmpty());
    EXPECT_EQ(ring.event(0), std::nullopt);
    EXPECT_FALSE(ring.replace(0, numbered(1)));
    EXPECT_EQ(ring.appended(), 0);
}

TEST(DebugEvent, OnlyTheRequiredKeysAreWrittenWithWholeSecondsInUTC)
{
    const QJsonObject json = numbered(3).toJson();
    EXPECT_EQ(json.keys(), (QStringList {"at", "kind", "seq", "text"}));
    EXPECT_TRUE(json.value("at").toString().endsWith("T14:07:09Z"))
        << json.value("at").toString().toStdString();
}

TEST(DebugEvent, KindsReadOnlyByTheirExactLowerCaseNames)
{
    QJsonObject json = numbered(3).toJson();
    json.insert("kind", "PTY");
    EXPECT_EQ(DebugEvent::fromJson(json), std::nullopt);
    json.insert("kind", "pty");
    ASSERT_TRUE(DebugEvent::fromJson(json));
    EXPECT_EQ(DebugEvent::fromJson(json)->kind, DebugEventKind::Pty);
}

TEST(DebugEvent, ANumberNoSequenceHoldsIsRefused)
{
    QJsonObject json = numbered(3).toJson();
    // The last value is 2^63, one past the largest signed 64-bit integer. The accepted value below
    // is 2^53, which a double still holds exactly.
    for (const double seq : {1e300, -1.0, 2.5, 9223372036854775808.0}) {
        json.insert("seq", seq);
        EXPECT_EQ(DebugEvent::fromJson(json), std::nullopt) << seq;
    }
    json.insert("seq", 9007199254740992.0);
    ASSERT_TRUE(DebugEvent::fromJson(json));
    EXPECT_EQ(DebugEvent::fromJson(json)->seq, 9007199254740992ULL);
}

TEST(DebugEvent, TwoThreadsNeverTakeTheSameNumber)
{
    constexpr int perThread = 20000;
    std::vector<quint64> first(perThread);
    std::vector<quint64> second(perThread);
    std::thread a([&] {
        for (quint64 &seq : first)
            seq = DebugEvent::nextSeq();
    });
    std::thread b([&] {
        for (quint64 &seq : second)
            seq = DebugEvent::nextSeq();
    });
    a.join();
    b.join();
    QSet<quint64> seen;
    for (const std::vector<quint64> *taken : {&first, &second}) {
        // Starting from 0 also requires the first number taken to be above 0.
        quint64 previous = 0;
        for (quint64 seq : *taken) {
            EXPECT_GT(seq, previous) << "each thread's numbers rise";
            previous = seq;
            seen.insert(seq);
        }
    }
    // A number handed to both threads would collapse into one set entry and leave fewer than
    // 40000.
    EXPECT_EQ(seen.size(), 2 * perThread);
    const SampleFigures::Figure least
        = SampleFigures::Sample(seen, "no thread took a number").least();
    ASSERT_TRUE(least.taken()) << least.refused;
    EXPECT_GE(least.value, 1);
}

TEST(DebugEvent, TheCutKeeps8192CharactersAndMarksTheRest)
{
    const QString exact(8192, QLatin1Char('a'));
    EXPECT_EQ(DebugEvent::cut(exact), exact);
    const QString longer(8193, QLatin1Char('a'));
    EXPECT_EQ(DebugEvent::cut(longer), exact + QStringLiteral("…[truncated]"));
    // An emoji is one character of two code units: 8192 of them stay whole.
    QString wide;
    // These 8192 emoji take 16384 UTF-16 units, so a limit counted in QChars would cut the string
    // after 4096 of them.
    for (int i = 0; i < 8192; ++i)
        wide += QString::fromUtf8("\xF0\x9F\x98\x80");
    EXPECT_EQ(DebugEvent::cut(wide), wide);
}

} // namespace debug_event_ring_test

#include "page_lists.h"

#include "kit_logging.h"

#include <utility>

namespace TallowinKit {

namespace {

struct Reading
{
    bool open = false;
    int listsOpen = 0;
    int recordsOpen = 0;
    int leftOut = 0;
    int sent = 0;
    std::optional<QString> lastSentId;
};

// Per thread, since a page is read from start to end on the thread that decodes it.
thread_local Reading reading;
// What the body read last on this thread left out for nesting, until a page takes it in.
thread_local int droppedDeep = 0;

} // namespace

PageReading::PageReading()
    : m_outermost(!reading.open)
{
    if (!m_outermost)
        return;
    m_listsAround = reading.listsOpen;
    m_recordsAround = reading.recordsOpen;
    reading = Reading {true, 0, 0, 0, std::exchange(droppedDeep, 0), std::nullopt};
}

PageReading::~PageReading()
{
    if (!m_outermost)
        return;
    if (reading.leftOut > 0)
        qCWarning(lcTallowinKit).nospace()
            << "A page of the workspace left out " << reading.leftOut
            << (reading.leftOut == 1 ? " record" : " records") << " that did not read.";
    reading = Reading {false, m_listsAround, m_recordsAround, 0, 0, std::nullopt};
}

int PageReading::leftOut() const
{
    return reading.leftOut;
}

int PageReading::sent() const
{
    return reading.sent;
}

std::optional<QString> PageReading::lastSentId() const
{
    return reading.lastSentId;
}

namespace Detail {

bool listOpens(ListElements elements)
{
    // `data` itself, or a member of the one record `data` is.
    const bool eachAlone = reading.open && reading.listsOpen == 0 && reading.recordsOpen <= 1
        && elements == ListElements::Records;
    ++reading.listsOpen;
    return eachAlone;
}

void listCloses()
{
    --reading.listsOpen;
}

void recordsLeftOut(int count)
{
    reading.leftOut += count;
}

void recordsSent(const QJsonArray &records)
{
    reading.sent += int(records.size());
    const QJsonValue id = records.isEmpty() ? QJsonValue() : records.last()[QLatin1String("id")];
    reading.lastSentId = id.isString() ? std::optional(id.toString()) : std::nullopt;
}

void deepRecordsDropped(int count)
{
    droppedDeep = count;
}

void recordOpens()
{
    ++reading.recordsOpen;
}

void recordCloses()
{
    --reading.recordsOpen;
}

} // namespace Detail

} // namespace TallowinKit

#include "page_lists.h"

#include "kit_logging.h"

namespace TallowinKit {

namespace {

struct Reading
{
    bool open = false;
    int listsOpen = 0;
    int recordsOpen = 0;
    int leftOut = 0;
};

// Per thread, since a page is read from start to end on the thread that decodes it.
thread_local Reading reading;

} // namespace

PageReading::PageReading()
    : m_outermost(!reading.open)
{
    if (!m_outermost)
        return;
    m_listsAround = reading.listsOpen;
    m_recordsAround = reading.recordsOpen;
    reading = Reading {true, 0, 0, 0};
}

PageReading::~PageReading()
{
    if (!m_outermost)
        return;
    if (reading.leftOut > 0)
        qCWarning(lcTallowinKit).nospace()
            << "A page of the workspace left out " << reading.leftOut
            << (reading.leftOut == 1 ? " record" : " records") << " that did not read.";
    reading = Reading {false, m_listsAround, m_recordsAround, 0};
}

int PageReading::leftOut() const
{
    return reading.leftOut;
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

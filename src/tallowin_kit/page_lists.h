#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace TallowinKit {

// Reading a reply's page, opened around its `data`: while one is open on this thread, the page's
// lists of records (`data` when it is a list, each list member of `data` when it is a record, as
// `readJsonBody` counts them) keep the records that decode and leave out the ones that do not,
// so one badly typed record costs itself and not the page; a list none of whose records decode
// still fails, as a reply the program does not understand, rather than reading as empty. Lists
// inside one record (a card's tags, an event's attachments) and lists of plain values stay strict:
// a record they do not fit is itself a record that does not decode, and a record written back is
// never missing part of what it was read with. Lists read outside a page (stored files, request
// bodies) stay strict. When the outermost reading ends it logs once how many records it left out,
// never what they held. Opening one inside another changes nothing.
class PageReading
{
public:
    PageReading();
    ~PageReading();
    PageReading(const PageReading &) = delete;
    PageReading &operator=(const PageReading &) = delete;

    // Records left out so far by the page this thread reads.
    int leftOut() const;
    // Records its lists of records held as sent, read or left out: what a pager counts to tell a
    // full page, so one record left out never reads as the list's end.
    int sent() const;
    // The "id" of the last record its last list of records held as sent, read or not (none when
    // that list was empty or its last record has no text id): where an id cursor goes on from.
    std::optional<QString> lastSentId() const;

private:
    bool m_outermost;
    // What the reader around the page had open, given back when the page ends.
    int m_listsAround = 0;
    int m_recordsAround = 0;
};

// What a list's elements are: records (objects decoded on their own) or plain values.
enum class ListElements { Records, Values };

namespace Detail {
// The lists and records being read on this thread around what is read next; whether a list that
// opens keeps its decoding elements alone.
bool listOpens(ListElements elements);
void listCloses();
void recordsLeftOut(int count);
void recordsSent(const QJsonArray &records);
// The entries of its lists the body just read left out for nesting too deep; the next page
// opened on this thread counts them as sent.
void deepRecordsDropped(int count);
void recordOpens();
void recordCloses();
} // namespace Detail

// Held by a record's reader for as long as it reads, so the page knows how deep a list lies.
class RecordReading
{
public:
    RecordReading() { Detail::recordOpens(); }
    ~RecordReading() { Detail::recordCloses(); }
    RecordReading(const RecordReading &) { Detail::recordOpens(); }
    RecordReading &operator=(const RecordReading &) = default;
};

// Reads `value` as a list of T, one element at a time through `decodeOne` (a JSON value to an
// optional T): none when it is no array; an element that does not decode fails the list unless
// the list is one of an open page's lists of records and another element decodes, where it is
// left out and counted.
template<typename T, typename DecodeOne>
std::optional<QList<T>> decodeList(const QJsonValue &value, ListElements elements,
                                   DecodeOne decodeOne)
{
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    const bool eachAlone = Detail::listOpens(elements);
    struct Closes
    {
        ~Closes() { Detail::listCloses(); }
    } closes;
    QList<T> items;
    items.reserve(array.size());
    int leftOut = 0;
    for (const QJsonValue &element : array) {
        std::optional<T> item = decodeOne(element);
        if (item)
            items.append(std::move(*item));
        else if (eachAlone)
            ++leftOut;
        else
            return std::nullopt;
    }
    if (eachAlone)
        Detail::recordsSent(array);
    if (leftOut > 0 && items.isEmpty())
        return std::nullopt;
    if (leftOut > 0)
        Detail::recordsLeftOut(leftOut);
    return items;
}

} // namespace TallowinKit

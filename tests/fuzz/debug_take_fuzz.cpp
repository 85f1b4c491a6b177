// A take file as the program reads it back (its own folder's files, which a person may have
// edited or a crash cut short), with Qt's JSON reader as the oracle: a file Qt cannot read as an
// object is no take, and a take read and written again reads back the same (its times in the
// whole seconds the file keeps).
#include "diagnostics/relay/debug_take.h"

#include "fuzz_support.h"

#include <QJsonDocument>
#include <QTimeZone>

namespace {

QDateTime toSeconds(const QDateTime &at)
{
    if (!at.isValid())
        return at;
    const QDateTime utc = at.toUTC();
    const QTime time = utc.time();
    return QDateTime(utc.date(), QTime(time.hour(), time.minute(), time.second()),
                     QTimeZone::utc());
}

// The take as its file keeps it: times in whole seconds.
DebugTake asKept(DebugTake take)
{
    take.exportedAt = toSeconds(take.exportedAt);
    for (DebugTakeEvent &event : take.events)
        event.event.at = toSeconds(event.event.at);
    return take;
}

// The first part in which two takes differ.
std::string differingPart(const DebugTake &a, const DebugTake &b)
{
    if (a.version != b.version)
        return "version";
    if (a.exportedAt != b.exportedAt)
        return "exportedAt";
    if (!(a.room == b.room))
        return "room";
    if (a.cast != b.cast)
        return "cast";
    if (a.names != b.names)
        return "names";
    if (a.avatars != b.avatars)
        return "avatars";
    if (a.events.size() != b.events.size())
        return "events' count";
    for (qsizetype i = 0; i < a.events.size(); ++i) {
        if (!(a.events[i] == b.events[i]))
            return "event " + std::to_string(i) + " ("
                + QJsonDocument(a.events[i].toJson()).toJson(QJsonDocument::Compact).toStdString()
                + " vs "
                + QJsonDocument(b.events[i].toJson()).toJson(QJsonDocument::Compact).toStdString()
                + ")";
    }
    if (!(a.settings == b.settings))
        return "settings";
    return "source";
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::startApplication(Fuzz::App::Core);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<DebugTake> take = DebugTake::decode(bytes);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        Fuzz::ensure(!take, "a file Qt cannot read is read as a take: " + Fuzz::printable(bytes));
        return 0;
    }
    if (!take)
        return 0;
    const QByteArray written = take->encode();
    const std::optional<DebugTake> again = DebugTake::decode(written);
    Fuzz::ensure(again.has_value(),
                 "a take written again does not read: " + Fuzz::printable(written));
    Fuzz::ensure(*again == asKept(*take),
                 "a take written again reads otherwise in its "
                     + differingPart(*again, asKept(*take)) + ": " + Fuzz::printable(bytes));
    Fuzz::ensure(again->encode() == written,
                 "a take is written otherwise the second time: " + Fuzz::printable(written));
    return 0;
}

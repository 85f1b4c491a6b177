/*
 * Gives a call that writes its idempotency key and hands a cancelled call's key on to its repeat,
 * matching the two by a SHA-256 digest of tool and arguments. A key goes out through begin, may be
 * marked by cancelledAfterSending and is let go by ended. The mark must come before ended, which
 * drops the key's call from m_out and would leave nothing to look up. Ages are counted on the
 * monotonic clock inside one process and on wall time across the file.
 */
#include "retry_keys.h"

#include "tallowin_kit/write_retry.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace {

// A file of a few dozen entries; anything larger is not one.
constexpr qint64 retryKeyFileLimit = 256 * 1024;

QString digestOf(const QByteArray &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

} // namespace

RetryKeyFile RetryKeyFile::forAgent(const QString &server, const QString &workspaceId,
                                    const QString &agentId)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    // The newlines keep server "ab" with workspace "c" apart from "a" with "bc". A change to this
    // text or to the cut of 24 hex digits gives another file name, and keys stored under the old
    // one are no longer found.
    const QString name
        = digestOf(
              (server + QLatin1Char('\n') + workspaceId + QLatin1Char('\n') + agentId).toUtf8())
              .left(24);
    return RetryKeyFile(folder + QStringLiteral("/tallowin-mcp/retry-keys-") + name
                        + QStringLiteral(".json"));
}

// A file that is absent, too large or not a JSON array gives an empty list, so a damaged store
// loses the reuse of keys but fails no call.
QList<RetryKeyFile::Entry> RetryKeyFile::read() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > retryKeyFileLimit)
        return {};
    QList<Entry> entries;
    for (const QJsonValue item : QJsonDocument::fromJson(file.readAll()).array()) {
        const QJsonObject entry = item.toObject();
        const QString call = entry.value(QLatin1String("call")).toString();
        const QString key = entry.value(QLatin1String("key")).toString();
        if (call.isEmpty() || key.isEmpty() || key.size() > 255)
            continue;
        // A missing time reads as 0, which the constructor then finds far older than the window
        // and drops.
        entries.append({call, key, entry.value(QLatin1String("cancelled_at_ms")).toInteger()});
    }
    return entries;
}

void RetryKeyFile::write(const QList<Entry> &entries) const
{
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder))
        return;
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Two runtimes of one agent (a restart that overlaps) write one after the other.
    QLockFile lock(m_path + QStringLiteral(".lock"));
    // After a second without the lock the list goes unsaved; the keys in memory still serve this
    // runtime.
    if (!lock.tryLock(1000))
        return;
    QJsonArray listed;
    for (const Entry &entry : entries)
        listed.append(QJsonObject {{QStringLiteral("call"), entry.call},
                                   {QStringLiteral("key"), entry.key},
                                   {QStringLiteral("cancelled_at_ms"), entry.cancelledAtMs}});
    // QSaveFile fills a temporary file and puts it in place on commit, so read, which takes no
    // lock, finds the old list or the new one and not a half-written one.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write(QJsonDocument(listed).toJson(QJsonDocument::Compact));
    file.commit();
}

RetryKeys::RetryKeys(const TallowinKit::Clock &clock, std::function<QString()> newKey,
                     std::optional<RetryKeyFile> file)
    : m_clock(clock)
    , m_newKey(std::move(newKey))
    , m_file(std::move(file))
{
    if (!m_file)
        return;
    // What an earlier runtime of the agent left, placed on this one's clock.
    const qint64 wallNow = m_clock.now().toMSecsSinceEpoch();
    const TallowinKit::Milliseconds now = m_clock.monotonicNow();
    const qint64 windowMs = std::chrono::milliseconds(window).count();
    for (const RetryKeyFile::Entry &entry : m_file->read()) {
        const qint64 age = wallNow - entry.cancelledAtMs;
        // A negative age means the wall clock was set back after the entry was written, so its
        // real age cannot be told.
        if (age < 0 || age > windowMs)
            continue;
        // Another process's monotonic time means nothing here, so the wall-clock age is taken off
        // this clock's now: a call cancelled 3 minutes ago is placed 3 minutes back and has 7 of
        // its 10 left.
        m_cancelled.append(
            {entry.call, entry.key, now - TallowinKit::Milliseconds(age), entry.cancelledAtMs});
    }
    while (m_cancelled.size() > kept)
        m_cancelled.removeFirst();
}

void RetryKeys::remember()
{
    if (!m_file)
        return;
    QList<RetryKeyFile::Entry> entries;
    for (const Cancelled &cancelled : std::as_const(m_cancelled))
        entries.append({cancelled.call, cancelled.key, cancelled.wallAtMs});
    m_file->write(entries);
}

QString RetryKeys::defaultNewKey()
{
    return TallowinKit::WriteRetry::newKey();
}

QString RetryKeys::callDigest(const QString &tool, const QJsonObject &arguments)
{
    // An object's members are kept in key order, so equal arguments give equal text whatever
    // order the agent wrote them in.
    return digestOf(tool.toUtf8() + '\n' + QJsonDocument(arguments).toJson(QJsonDocument::Compact));
}

void RetryKeys::forgetExpired()
{
    const TallowinKit::Milliseconds now = m_clock.monotonicNow();
    const auto gone
        = std::remove_if(m_cancelled.begin(), m_cancelled.end(),
                         [now](const Cancelled &cancelled) { return now - cancelled.at > window; });
    if (gone == m_cancelled.end())
        return;
    m_cancelled.erase(gone, m_cancelled.end());
    remember();
}

QString RetryKeys::begin(const QString &tool, const QJsonObject &arguments)
{
    forgetExpired();
    const QString call = callDigest(tool, arguments);
    QString key;
    // The latest cancellation of the same call, if any.
    for (auto it = m_cancelled.crbegin(); it != m_cancelled.crend(); ++it) {
        if (it->call == call) {
            key = it->key;
            break;
        }
    }
    if (key.isEmpty())
        key = m_newKey();
    // The cancelled entry stays in the list, so two repeats running at once share one key. The
    // count is then 2, and m_out keeps the call until both have ended.
    m_out.insert(key, call);
    ++m_outCount[key];
    return key;
}

void RetryKeys::cancelledAfterSending(const QString &key)
{
    const auto out = m_out.constFind(key);
    if (out == m_out.constEnd())
        return;
    const QString call = *out;
    // A retry that is cancelled again replaces its own entry: it moves to the end with a fresh
    // time, which restarts its window and keeps the list oldest first.
    m_cancelled.erase(std::remove_if(m_cancelled.begin(), m_cancelled.end(),
                                     [&key](const Cancelled &c) { return c.key == key; }),
                      m_cancelled.end());
    m_cancelled.append({call, key, m_clock.monotonicNow(), m_clock.now().toMSecsSinceEpoch()});
    while (m_cancelled.size() > kept)
        m_cancelled.removeFirst();
    remember();
}

void RetryKeys::ended(const QString &key, bool answered)
{
    // An answer ends the reuse even while another call under the same key is still out; the count
    // below is kept apart from that.
    if (answered) {
        const auto gone = std::remove_if(m_cancelled.begin(), m_cancelled.end(),
                                         [&key](const Cancelled &c) { return c.key == key; });
        if (gone != m_cancelled.end()) {
            m_cancelled.erase(gone, m_cancelled.end());
            remember();
        }
    }
    const auto count = m_outCount.find(key);
    if (count == m_outCount.end())
        return;
    if (--*count > 0)
        return;
    m_outCount.erase(count);
    m_out.remove(key);
}

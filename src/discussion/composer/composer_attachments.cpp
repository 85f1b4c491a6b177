/*
 * Carries attached files through reading and uploading until their references can go out with a
 * message. The queue holds the states and allows only the expected transitions, while the model
 * keeps the local paths, runs one coroutine per started file and signals each change. Adding,
 * removing or finishing an item pumps the queue, which fills the free slots in order. Every
 * started item gets a token, and a coroutine checks it after each wait, so results for an item
 * that is gone are dropped.
 */
#include "composer_attachments.h"

#include "foundation/snapshot_file.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

bool attachmentInFlight(const PendingAttachment &item)
{
    return item.status == PendingAttachment::Status::Reading
        || item.status == PendingAttachment::Status::Uploading;
}

// The pointer leads into the list's own storage, so it must not be kept across a change of the
// list.
PendingAttachment *attachmentWithId(QList<PendingAttachment> &items, const QUuid &id)
{
    const auto found = std::find_if(items.begin(), items.end(),
                                    [&](const PendingAttachment &item) { return item.id == id; });
    return found == items.end() ? nullptr : &*found;
}

std::optional<QByteArray> readAttachment(const QString &path)
{
    return SnapshotFile::readRegularFile(path, ComposerAttachmentsModel::maxAttachmentBytes);
}

// Most file systems take names of up to 255 bytes.
constexpr qsizetype maxNameBytes = 255;
// A suffix longer than this is part of the name, not an extension worth keeping whole.
constexpr qsizetype maxKeptExtension = 32;

bool isDirectionControl(char16_t u)
{
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E
        || u == 0x200F || u == 0x061C;
}

bool isUnsafeInName(char16_t u)
{
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029 || u == u'/'
        || u == u'\\';
}

// The longest prefix of `text`, cut between grapheme clusters, of at most `bytes` UTF-8 bytes.
QString prefixWithinBytes(const QString &text, qsizetype bytes)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    qsizetype used = 0;
    for (qsizetype next = finder.toNextBoundary(); next != -1; next = finder.toNextBoundary()) {
        // Measures one cluster at a time; the first that would pass the limit is left out whole,
        // so the result may be a few bytes shorter than allowed.
        used += QStringView(text).sliced(end, next - end).toUtf8().size();
        if (used > bytes)
            break;
        end = next;
    }
    return text.left(end);
}

} // namespace

bool ComposerAttachmentQueue::hasPending() const
{
    // A failed item counts as settled, just like a done one.
    return std::any_of(items.cbegin(), items.cend(), [](const PendingAttachment &item) {
        return item.status != PendingAttachment::Status::Done
            && item.status != PendingAttachment::Status::Failed;
    });
}

QList<ArtifactRef> ComposerAttachmentQueue::completedRefs() const
{
    QList<ArtifactRef> refs;
    for (const PendingAttachment &item : items)
        if (item.status == PendingAttachment::Status::Done && item.ref)
            refs.append(*item.ref);
    return refs;
}

QList<QUuid> ComposerAttachmentQueue::append(const QStringList &filenames)
{
    QList<QUuid> ids;
    for (const QString &filename : filenames) {
        PendingAttachment item;
        item.id = QUuid::createUuid();
        item.filename = filename;
        items.append(item);
        ids.append(item.id);
    }
    return ids;
}

QList<QUuid> ComposerAttachmentQueue::startNext()
{
    // Reading and uploading items share the slots: with one uploading and three queued, one slot
    // is free and the first queued item starts.
    int free = maxInFlight - int(std::count_if(items.cbegin(), items.cend(), attachmentInFlight));
    QList<QUuid> started;
    for (PendingAttachment &item : items) {
        if (free <= 0)
            break;
        if (item.status != PendingAttachment::Status::Queued)
            continue;
        item.status = PendingAttachment::Status::Reading;
        started.append(item.id);
        --free;
    }
    return started;
}

bool ComposerAttachmentQueue::markRead(const QUuid &id, std::optional<qint64> size,
                                       const QString &failure)
{
    PendingAttachment *item = attachmentWithId(items, id);
    // The state check makes a second or late report for the same item harmless.
    if (!item || item->status != PendingAttachment::Status::Reading)
        return false;
    if (!size) {
        item->status = PendingAttachment::Status::Failed;
        item->failure = failure;
        return false;
    }
    item->size = size;
    item->status = PendingAttachment::Status::Uploading;
    return true;
}

void ComposerAttachmentQueue::markUploaded(const QUuid &id, const std::optional<ArtifactRef> &ref)
{
    PendingAttachment *item = attachmentWithId(items, id);
    if (!item || item->status != PendingAttachment::Status::Uploading)
        return;
    if (ref) {
        item->status = PendingAttachment::Status::Done;
        item->ref = ref;
    } else {
        item->status = PendingAttachment::Status::Failed;
        item->failure = PendingAttachment::uploadFailure;
    }
}

void ComposerAttachmentQueue::remove(const QUuid &id)
{
    items.removeIf([&](const PendingAttachment &item) { return item.id == id; });
}

ComposerAttachmentsModel::ComposerAttachmentsModel(Reader read, QObject *parent)
    : QObject(parent)
    , m_read(std::move(read))
{ }

QCoro::Task<std::optional<QByteArray>> ComposerAttachmentsModel::defaultRead(QString path)
{
    // The read runs in the thread pool and the caller is suspended meanwhile, so its thread is not
    // blocked.
    co_return co_await QtConcurrent::run(readAttachment, path);
}

QString ComposerAttachmentsModel::storedName(const QString &filename)
{
    QString name;
    name.reserve(filename.size());
    for (const QChar c : filename) {
        // Direction controls vanish while other unwanted characters leave a mark: "a", U+202E,
        // "b/c" becomes "ab_c".
        if (isDirectionControl(c.unicode()))
            continue;
        name.append(isUnsafeInName(c.unicode()) ? QChar(u'_') : c);
    }
    // Trimming comes before the tests below, so a name of spaces or " .. " also gets the fallback
    // name.
    name = name.trimmed();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("attachment");
    if (name.toUtf8().size() <= maxNameBytes)
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at the very start does not begin an extension, and the extra 1 allows for the dot
    // itself. For 300 ASCII letters plus ".pdf", the extension takes 4 bytes and the stem is cut
    // to 251, which makes 255.
    const QString extension
        = dot > 0 && name.size() - dot <= maxKeptExtension + 1 ? name.mid(dot) : QString();
    const QString stem = name.left(name.size() - extension.size());
    return prefixWithinBytes(stem, maxNameBytes - extension.toUtf8().size()).trimmed() + extension;
}

QString ComposerAttachmentsModel::mimeType(const QString &filename)
{
    static const QString unknown = QStringLiteral("application/octet-stream");
    const QString extension = QFileInfo(filename).suffix();
    if (extension.isEmpty())
        return unknown;
    // The made-up base name leaves the last suffix alone to decide, so "a.tar.gz" is looked up as
    // "file.gz"; matching by extension does not open a file.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("file.") + extension,
                                                           QMimeDatabase::MatchExtension);
    return type.isValid() && !type.isDefault() ? type.name() : unknown;
}

void ComposerAttachmentsModel::add(const QList<QUrl> &files, Uploader upload)
{
    m_upload = std::move(upload);
    QStringList names;
    for (const QUrl &file : files)
        names.append(storedName(file.fileName()));
    const QList<QUuid> ids = m_queue.append(names);
    // The ids come back in the order of the files, which pairs each with its path. The paths must
    // be stored before pumping, because an item without one is not run.
    for (qsizetype i = 0; i < ids.size(); ++i)
        m_paths.insert(ids.at(i), files.at(i).toLocalFile());
    Q_EMIT queueChanged();
    pump();
}

void ComposerAttachmentsModel::remove(const QUuid &id)
{
    // A running read or upload is not interrupted; losing its token makes it stop after its
    // current wait. The freed slot is filled at once by the pump below.
    m_tasks.remove(id);
    m_paths.remove(id);
    m_queue.remove(id);
    Q_EMIT queueChanged();
    pump();
}

void ComposerAttachmentsModel::reset()
{
    m_tasks.clear();
    m_paths.clear();
    // The signal is skipped when there was nothing to clear.
    if (m_queue.items.isEmpty())
        return;
    m_queue.items.clear();
    Q_EMIT queueChanged();
}

void ComposerAttachmentsModel::setScope(const std::optional<QString> &scope)
{
    // The first call only records the scope and keeps what is already attached. The separate flag
    // is needed because no scope is itself a known value: going from none to a conversation
    // resets.
    if (m_scopeKnown && scope != m_scope)
        reset();
    m_scope = scope;
    m_scopeKnown = true;
}

void ComposerAttachmentsModel::restore(const QList<ArtifactRef> &refs)
{
    if (refs.isEmpty())
        return;
    for (const ArtifactRef &ref : refs) {
        PendingAttachment item;
        item.id = QUuid::createUuid();
        item.filename = ref.filename;
        item.size = ref.sizeBytes;
        // Done items take no slot and need no path or token, so the pump passes over them.
        item.status = PendingAttachment::Status::Done;
        item.ref = ref;
        m_queue.items.append(item);
    }
    Q_EMIT queueChanged();
}

void ComposerAttachmentsModel::pump()
{
    if (!m_upload)
        return;
    const QList<QUuid> started = m_queue.startNext();
    if (started.isEmpty())
        return;
    Q_EMIT queueChanged();
    for (const QUuid &id : started) {
        const auto path = m_paths.constFind(id);
        // A listener of the signal above may have removed the item already, and its path with it.
        if (path == m_paths.constEnd())
            continue;
        const QString filename = storedName(QUrl::fromLocalFile(*path).fileName());
        const quint64 token = ++m_nextToken;
        // The token must be stored before the coroutine starts, since it runs at once up to its
        // first real wait and may already check the token there.
        m_tasks.insert(id, token);
        runItem(id, token, *path, *m_upload, filename, mimeType(filename));
    }
}

bool ComposerAttachmentsModel::isCurrent(const QUuid &id, quint64 token) const
{
    const auto task = m_tasks.constFind(id);
    return task != m_tasks.constEnd() && *task == token;
}

void ComposerAttachmentsModel::finishItem(const QUuid &id)
{
    // Reached after success and failure alike: the item stays in the queue with its final state,
    // and the next queued one may start.
    m_tasks.remove(id);
    m_paths.remove(id);
    pump();
}

QCoro::Task<> ComposerAttachmentsModel::runItem(QUuid id, quint64 token, QString path,
                                                Uploader upload, QString filename, QString mime)
{
    QPointer<ComposerAttachmentsModel> self(this);
    // The local copy keeps the reader alive even if the model is destroyed during the read.
    const Reader read = m_read;
    const std::optional<QByteArray> data = co_await read(path);
    // The model may be destroyed while waiting, so the guarded pointer is tested before any member
    // is touched; the token then covers removal and reset.
    if (!self || !isCurrent(id, token))
        co_return;
    // A regular file past the limit says so; anything else it could not read is unreadable.
    const QFileInfo file(path);
    const QString failure = file.isFile() && file.size() > maxAttachmentBytes
        ? PendingAttachment::tooLargeFailure
        : PendingAttachment::readFailure;
    // Empty contents still count as read: the size is 0, not none, and the upload goes ahead.
    const bool readOk
        = m_queue.markRead(id, data ? std::optional<qint64>(data->size()) : std::nullopt, failure);
    Q_EMIT queueChanged();
    if (readOk) {
        const std::optional<ArtifactRef> ref = co_await upload(*data, filename, mime);
        if (!self || !isCurrent(id, token))
            co_return;
        m_queue.markUploaded(id, ref);
        Q_EMIT queueChanged();
    }
    finishItem(id);
}

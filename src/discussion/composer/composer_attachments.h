#pragma once

#include "api/artifact_ref.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>

// One file attached in the composer, from the moment it is chosen until it is sent or removed.
struct PendingAttachment
{
    enum class Status { Queued, Reading, Uploading, Done, Failed };

    static inline const QString readFailure = QStringLiteral("Couldn't read");
    static inline const QString tooLargeFailure = QStringLiteral("Larger than 64 MB");
    static inline const QString uploadFailure = QStringLiteral("Upload failed");

    QUuid id;
    QString filename;
    // Known once the file has been read.
    std::optional<qint64> size;
    Status status = Status::Queued;
    // Why it failed (failed only).
    QString failure;
    // The uploaded artifact (done only).
    std::optional<ArtifactRef> ref;

    bool operator==(const PendingAttachment &) const = default;
};

// The attached files in the order they were added. At most two are read or uploaded at once.
struct ComposerAttachmentQueue
{
    static constexpr int maxInFlight = 2;

    QList<PendingAttachment> items;

    // Some item is still queued, reading or uploading.
    bool hasPending() const;
    // The references of the done items, in queue order.
    QList<ArtifactRef> completedRefs() const;

    // New queued items, one per name; their fresh ids in order.
    QList<QUuid> append(const QStringList &filenames);
    // The first queued items, as many as slots are free, become reading; their ids.
    QList<QUuid> startNext();
    // A reading item read (to uploading with its size) or not (failed with `failure`); true when
    // it goes on to upload. Any other item is left alone.
    bool markRead(const QUuid &id, std::optional<qint64> size,
                  const QString &failure = PendingAttachment::readFailure);
    // An uploading item uploaded (done) or not (failed); any other item is left alone.
    void markUploaded(const QUuid &id, const std::optional<ArtifactRef> &ref);
    void remove(const QUuid &id);

    bool operator==(const ComposerAttachmentQueue &) const = default;
};

// The composer's attached files: reads each (off the main thread) and uploads it through the
// owner's action, two at a time, and keeps their references for the next message. An item
// removed, reset or left behind by a change of conversation drops whatever its read or upload
// gives later. One per composer, on the main thread.
class ComposerAttachmentsModel : public QObject
{
    Q_OBJECT
public:
    // The whole file at a local path, or none when it cannot be read; callable from any thread.
    using Reader = std::function<QCoro::Task<std::optional<QByteArray>>(QString path)>;
    // The owner's upload of one file: its bytes, name and MIME type; none when it failed.
    using Uploader = std::function<QCoro::Task<std::optional<ArtifactRef>>(
        QByteArray data, QString filename, QString mime)>;

    // The largest file attached; a bigger one fails as too large without being read.
    static constexpr qint64 maxAttachmentBytes = 64 * 1024 * 1024;

    explicit ComposerAttachmentsModel(Reader read = defaultRead, QObject *parent = nullptr);

    // Reads the file on a worker thread: only a regular file (through links) of at most
    // maxAttachmentBytes, read with that bound; a folder, a FIFO, a device, a bigger, missing or
    // unreadable file gives none, and nothing blocks on it.
    static QCoro::Task<std::optional<QByteArray>> defaultRead(QString path);
    // The name a file is shown and uploaded under: control characters, line breaks and path
    // separators become "_", direction controls are dropped, and a name longer than a file
    // system takes (255 bytes of UTF-8) is cut before its extension, which it keeps; a name left
    // empty, "." or ".." becomes "attachment".
    static QString storedName(const QString &filename);
    // By the name's extension alone: its MIME type, "application/octet-stream" when it has no
    // extension or one no type claims.
    static QString mimeType(const QString &filename);

    const ComposerAttachmentQueue &queue() const { return m_queue; }

    // Queues the local files and starts what fits; `upload` replaces the stored action (items
    // already started keep theirs).
    void add(const QList<QUrl> &files, Uploader upload);
    void remove(const QUuid &id);
    // Cancels every read and upload and empties the queue; the action and scope stay.
    void reset();
    // The conversation the attachments belong to: a change from a known one resets first.
    void setScope(const std::optional<QString> &scope);
    // Puts references that were already uploaded back as done items (a post that failed hands
    // its attachments back with its text).
    void restore(const QList<ArtifactRef> &refs);

Q_SIGNALS:
    void queueChanged();

private:
    void pump();
    QCoro::Task<> runItem(QUuid id, quint64 token, QString path, Uploader upload, QString filename,
                          QString mime);
    bool isCurrent(const QUuid &id, quint64 token) const;
    void finishItem(const QUuid &id);

    Reader m_read;
    // None until the first files are added.
    std::optional<Uploader> m_upload;
    ComposerAttachmentQueue m_queue;
    QHash<QUuid, QString> m_paths;
    // The token of each started, unfinished item's task; a task whose token is gone stops.
    QHash<QUuid, quint64> m_tasks;
    quint64 m_nextToken = 0;
    std::optional<QString> m_scope;
    bool m_scopeKnown = false;
};

#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <sys/types.h>

// The file operations the configuration store makes, one call each, so a test can put another
// writer's change between any two of them. Every operation returns the system's error number
// (0 on success) or a value; none throws. The real one is `PosixFileSystem`.
class ConfigFileSystem
{
public:
    // The largest file read: more than any tool's configuration holds.
    static constexpr qint64 maxReadBytes = 256 * 1024 * 1024;

    struct Read
    {
        enum class Status { Ok, Missing, Failed };
        Status status = Status::Missing;
        QByteArray bytes;
        int error = 0;
        // Why it failed when the error number alone does not say ("not a regular file").
        QString reason;
        // The content as text, none when missing, unreadable or not UTF-8.
        std::optional<QString> text() const;
        // Why it failed, as the person reads it.
        QString failureText() const;
    };

    struct Status
    {
        mode_t mode = 0; // permission bits
        uid_t owner = 0;
        gid_t group = 0;
        QDateTime modified; // the content's last change
    };

    virtual ~ConfigFileSystem() = default;

    // The whole content of a regular file (links followed) of at most maxReadBytes, read with
    // that bound; a folder, a FIFO or a device fails at once without being opened for long.
    virtual Read read(const QString &path) const = 0;
    // Permissions and owner of an existing file (links followed), none when there is none.
    virtual std::optional<Status> status(const QString &path) const = 0;
    // The path with every symbolic link of its last component followed, as far as links go: a
    // dangling link gives the path it points at.
    virtual QString resolveLinks(const QString &path) const = 0;
    virtual int makeFolders(const QString &path) const = 0;
    // Creates a file that must not exist yet, readable only by its owner while written, then
    // gives it `mode` (and `owner` when one is given and allowed), and flushes it to disk.
    virtual int writeNew(const QString &path, const QByteArray &bytes, mode_t mode,
                         const std::optional<Status> &owner) const = 0;
    // Swaps two existing entries in one step. EINVAL or ENOSYS: the file system cannot.
    virtual int exchange(const QString &first, const QString &second) const = 0;
    // Renames, failing with EEXIST when the destination exists.
    virtual int moveNoReplace(const QString &from, const QString &to) const = 0;
    // Renames over whatever is at the destination.
    virtual int move(const QString &from, const QString &to) const = 0;
    virtual int remove(const QString &path) const = 0;
    // The names in a folder, hidden ones included; none when it cannot be listed.
    virtual std::optional<QStringList> list(const QString &folder) const = 0;
    virtual bool isFolder(const QString &path) const = 0;

    // The permissions a new file gets from the process's file mode mask.
    static mode_t defaultFileMode();
    static QString errorText(int error);
};

// The real file system.
class PosixFileSystem : public ConfigFileSystem
{
public:
    Read read(const QString &path) const override;
    std::optional<Status> status(const QString &path) const override;
    QString resolveLinks(const QString &path) const override;
    int makeFolders(const QString &path) const override;
    int writeNew(const QString &path, const QByteArray &bytes, mode_t mode,
                 const std::optional<Status> &owner) const override;
    int exchange(const QString &first, const QString &second) const override;
    int moveNoReplace(const QString &from, const QString &to) const override;
    int move(const QString &from, const QString &to) const override;
    int remove(const QString &path) const override;
    std::optional<QStringList> list(const QString &folder) const override;
    bool isFolder(const QString &path) const override;
};

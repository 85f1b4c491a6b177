/*
 * Finds and reads the bytes behind a page's addresses by three routes. Folder reads below a fixed
 * root and refuses anything but a plain file at exactly the path asked for. pick chooses an
 * artifact by file name, and HostedPageArtifactFetcher downloads one by object id. locate goes the
 * other way, searching a folder tree for the file whose name and hash are already known. Each
 * reports failure as an empty optional without saying why.
 */
#include "hosting/pages/hosted_page_sources.h"

#include "api/api_client.h"
#include "hosting/build_output_inspector.h"
#include "hosting/pages/hosted_page_paths.h"
#include "tallowin_kit/url_encoding.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>

namespace HostedPageSources {
namespace {

std::optional<QByteArray> readWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // readAll returns whatever it got before an error, so without this check a partial file would
    // pass for a whole one. An empty file is a valid, empty result.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

QString fromPath(const std::filesystem::path &path)
{
    return QString::fromStdString(path.string());
}

} // namespace

Folder::Folder(QString root, qint64 maxFileBytes)
    : m_root(std::move(root))
    , m_maxFileBytes(maxFileBytes)
{ }

std::optional<QByteArray> Folder::read(const QString &path) const
{
    // A path that normalizing would change is refused, not repaired, so one file cannot be read
    // under two spellings.
    if (path.isEmpty() || HostedPagePaths::normalized(path) != path)
        return std::nullopt;
    // The root is resolved first, so links leading up to the root are accepted and only those
    // below it cause a refusal. A root that does not exist gives an empty path.
    const QString rootPath = QFileInfo(m_root).canonicalFilePath();
    if (rootPath.isEmpty())
        return std::nullopt;
    const QString wanted = rootPath + u'/' + path;
    // Any link on the way makes the real path differ from the one asked for.
    if (QFileInfo(wanted).canonicalFilePath() != wanted)
        return std::nullopt;
    std::error_code error;
    const std::filesystem::path file(wanted.toStdString());
    const auto status = std::filesystem::symlink_status(file, error);
    if (error || !std::filesystem::is_regular_file(status))
        return std::nullopt;
    const auto size = std::filesystem::file_size(file, error);
    // Checked before reading so that a huge file is never loaded. A file of exactly the limit is
    // allowed.
    if (!error && qint64(size) > m_maxFileBytes)
        return std::nullopt;
    std::optional<QByteArray> bytes = readWhole(wanted);
    // Checked again on the bytes read, because the file may have grown or its size may have been
    // unavailable above.
    if (bytes && bytes->size() > m_maxFileBytes)
        return std::nullopt;
    return bytes;
}

// Compares only the last component, case-sensitively: "img/a.png" matches a candidate named
// "a.png".
std::optional<Candidate> pick(const QString &path, const QList<Candidate> &candidates)
{
    const QString name = path.section(u'/', -1);
    std::optional<Candidate> found;
    for (const Candidate &candidate : candidates) {
        if (candidate.filename != name)
            continue;
        // A second match makes the choice ambiguous, so nothing is returned rather than the first
        // one.
        if (found)
            return std::nullopt;
        found = candidate;
    }
    return found;
}

const QStringList &skippedFolderNames()
{
    static const QStringList names {QStringLiteral("node_modules"), QStringLiteral(".git"),
                                    QStringLiteral(".build"),       QStringLiteral("DerivedData"),
                                    QStringLiteral("Pods"),         QStringLiteral(".venv"),
                                    QStringLiteral("__pycache__")};
    return names;
}

std::optional<QString> locate(const QString &filename, const QString &digest, const QString &folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::recursive_directory_iterator it(fs::path(folder.toStdString()),
                                        fs::directory_options::skip_permission_denied, error);
    if (error)
        return std::nullopt;
    int items = 0;
    for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
        if (error)
            return std::nullopt;
        // Folders, links and files of other names count too, so the cap bounds the walk itself and
        // not just the hashing.
        if (++items > locateItemCap)
            return std::nullopt;
        std::error_code statusError;
        const fs::file_status status = it->symlink_status(statusError);
        if (statusError || fs::is_symlink(status))
            continue;
        const QString name = fromPath(it->path().filename());
        if (fs::is_directory(status)) {
            // Must be called before the iterator advances, which is when it would descend. The
            // starting folder is not tested, so a search may begin inside a dotted folder.
            if (name.startsWith(u'.') || skippedFolderNames().contains(name))
                it.disable_recursion_pending();
            continue;
        }
        if (!fs::is_regular_file(status) || name != filename)
            continue;
        // Only a regular file with the right name is read and hashed, which keeps the walk cheap.
        // An unreadable one is passed over and the search goes on.
        const std::optional<QByteArray> bytes = readWhole(fromPath(it->path()));
        if (!bytes)
            continue;
        const QString hash
            = hostedHexDigest(QCryptographicHash::hash(*bytes, QCryptographicHash::Sha256));
        if (hash == digest)
            return relativePath(fromPath(it->path()), QDir::cleanPath(folder));
    }
    return std::nullopt;
}

} // namespace HostedPageSources

HostedPageArtifactFetcher::HostedPageArtifactFetcher(APIClient &api, QString workspaceId)
    : m_api(api)
    , m_workspaceId(std::move(workspaceId))
{ }

// The id is taken by value so that the coroutine owns its copy across the suspension. The client
// is held by reference and must outlive the fetcher.
QCoro::Task<std::optional<QByteArray>> HostedPageArtifactFetcher::fetch(QString objectId) const
{
    const QString path = TallowinKit::workspacePath(m_workspaceId) + QStringLiteral("/artifacts/")
        + TallowinKit::pathSegment(objectId) + QStringLiteral("/content");
    APIResult<QByteArray> body = co_await m_api.getData(path);
    if (!body)
        co_return std::nullopt;
    co_return body.value();
}

/*
 * Checks a build folder in two passes and returns either a manifest with findings or a failure.
 * The first pass walks the folder, sorts out links, hidden names, bad paths, unknown types and
 * clashes, and collects candidates; the second reads and hashes them. Passing the item cap, the
 * file count or the site size ends the first pass at once, before any file is read. Other findings
 * are gathered side by side, so one run can report several.
 */
#include "build_output_inspector.h"

#include "hosted_path_rules.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr qint64 chunkBytes = 1024 * 1024;
const QByteArray projectDataPath = QByteArrayLiteral("/_tw/data/v1");

// A file that passed the name, path, type and clash rules. The size is the one reported during the
// walk; the manifest later takes the count of bytes read.
struct Candidate
{
    QString file;
    QString path;
    QString mime;
    qint64 size = 0;
};

QString nativeText(const fs::path &path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

InspectionFailure readFailure(const QString &path)
{
    return InspectionFailure {path.isEmpty() ? QStringLiteral("The folder couldn't be read.")
                                             : path + QStringLiteral(" couldn't be read.")};
}

// Compares by character code, so "Z.html" comes before "a.html". Sorting with it makes the order
// independent of how the file system lists its items.
constexpr auto byPath = [](const auto &a, const auto &b) { return a.path < b.path; };

// Hashes one file in chunks; the entry, and whether a page or script holds the data path.
std::optional<std::pair<HostedManifestEntry, bool>> hashFile(const Candidate &candidate)
{
    QFile file(candidate.file);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const bool searches = candidate.mime == QLatin1String("text/javascript")
        || candidate.mime == QLatin1String("text/html");
    QCryptographicHash digest(QCryptographicHash::Sha256);
    qint64 read = 0;
    bool found = false;
    QByteArray carry;
    for (;;) {
        const QByteArray chunk = file.read(chunkBytes);
        // An empty read means the end or a failure. The error state tells them apart; without it a
        // broken read would yield the hash of half a file.
        if (chunk.isEmpty()) {
            if (file.error() != QFileDevice::NoError)
                return std::nullopt;
            break;
        }
        digest.addData(chunk);
        read += chunk.size();
        if (searches && !found) {
            // The carry keeps a match that straddles two chunks.
            const QByteArray window = carry + chunk;
            found = window.contains(projectDataPath);
            // Keeps 11 bytes, one less than the 12 searched for. If one chunk ends in "/_tw/da"
            // and the next starts with "ta/v1", the next window holds the whole path.
            carry = window.right(projectDataPath.size() - 1);
        }
    }
    return std::pair {HostedManifestEntry {candidate.path, read, candidate.mime,
                                           hostedHexDigest(digest.result())},
                      found};
}

} // namespace

QString formatMegabytes(qint64 bytes)
{
    const double megabytes = double(bytes) / 1'000'000.0;
    // The form is picked before rounding: 9,960,000 bytes become "10.0 MB", 10,000,000 become "10
    // MB".
    return megabytes < 10 ? QString::asprintf("%.1f MB", megabytes)
                          : QString::asprintf("%.0f MB", megabytes);
}

QStringList hexDigits(const QByteArray &digest)
{
    QStringList digits;
    digits.reserve(digest.size());
    // Where char is signed, a byte from 0x80 up is negative; without the cast 0xab would print as
    // "ffffffab".
    for (const char byte : digest)
        digits.append(QString::asprintf("%02x", unsigned(static_cast<unsigned char>(byte))));
    return digits;
}

QString hostedHexDigest(const QByteArray &digest)
{
    return hexDigits(digest).join(QString());
}

QString relativePath(const QString &filePath, const QString &rootPath)
{
    // Both paths are cleaned so that the prefix test compares like with like. With the root
    // "/a/site", "/a/site/img/x.png" gives "img/x.png", "/a/site2/x.png" gives "x.png", and the
    // root itself gives an empty text. A root of "/" keeps its slash after cleaning, hence the
    // separate test for that ending.
    const QString standardized = QDir::cleanPath(filePath);
    const QString root = QDir::cleanPath(rootPath);
    // Only a path below the root, never one that merely shares its first characters.
    if (standardized.startsWith(root)
        && (standardized.size() == root.size() || root.endsWith(u'/')
            || standardized.at(root.size()) == u'/')) {
        QString rest = standardized.mid(root.size());
        while (rest.startsWith(u'/'))
            rest.remove(0, 1);
        while (rest.endsWith(u'/'))
            rest.chop(1);
        return rest;
    }
    return standardized.section(u'/', -1);
}

std::variant<InspectedBuild, InspectionFailure>
BuildOutputInspector::inspect(const QString &root, const std::optional<HostingLimitsDTO> &limits)
{
    InspectedBuild build;
    build.root = root;
    const QString rootPath = QDir::cleanPath(root);

    std::error_code error;
    fs::recursive_directory_iterator walk(fs::path(QFile::encodeName(root).toStdString()),
                                          fs::directory_options::none, error);
    if (error)
        return readFailure({});

    QHash<QString, QString> clashes;
    QList<Candidate> candidates;
    qint64 declared = 0;
    int visited = 0;
    // Gives up the manifest but keeps the findings so far. With nothing hashed, the total is the
    // sum of the reported sizes.
    auto stopEarly = [&](const QString &message) {
        build.problems.append({QString(), message});
        build.entries.clear();
        build.stoppedEarly = true;
        build.usesProjectData = false;
        build.totalBytes = declared;
        return build;
    };

    for (; walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        if (error)
            return readFailure({});
        // Folders, links and skipped names count too. The 20,000th item is still checked; the next
        // one ends the walk.
        if (visited == itemCap)
            return stopEarly(QStringLiteral("Too many files to check"));
        ++visited;
        const fs::directory_entry &item = *walk;
        const QString file = nativeText(item.path());
        const QString path = relativePath(file, rootPath);
        const fs::file_status status = item.symlink_status(error);
        if (error)
            return readFailure(path);

        if (fs::is_symlink(status)) {
            // A link could lead anywhere on this computer; nothing under it is visited.
            build.problems.append({path, QStringLiteral("Links to other places aren't published")});
            walk.disable_recursion_pending();
            continue;
        }
        if (const std::optional<QString> reason = hostedNameRefusal(file.section(u'/', -1))) {
            build.skipped.append({path, *reason});
            // A refused folder is not entered, so ".git" adds a single skipped item whatever it
            // holds.
            if (fs::is_directory(status))
                walk.disable_recursion_pending();
            continue;
        }
        if (!fs::is_regular_file(status))
            continue;
        if (const std::optional<QString> code = hostedPathProblem(path)) {
            build.problems.append({path, hostedPathProblemMessage(*code)});
            continue;
        }
        const std::optional<QString> mime = hostedMimeType(path);
        if (!mime) {
            build.problems.append({path, QStringLiteral("This file type isn't published")});
            continue;
        }
        // Names that differ only in letter case or in how an accent is composed share one key:
        // "Logo.png" met after "logo.png" is a clash. The hash keeps the first path for the
        // message.
        const QString key = path.normalized(QString::NormalizationForm_C).toLower();
        if (const auto first = clashes.constFind(key); first != clashes.cend()) {
            build.problems.append({path, QStringLiteral("Clashes with ") + *first});
            continue;
        }
        clashes.insert(key, path);

        const std::uintmax_t reported = item.file_size(error);
        const qint64 size = error ? 0 : qint64(reported);
        error.clear();
        // A file over this limit stays a candidate, so it still counts toward the file and site
        // limits.
        if (limits && limits->maxFileBytes < size)
            build.problems.append({path,
                                   QStringLiteral("Larger than ")
                                       + formatMegabytes(limits->maxFileBytes)
                                       + QStringLiteral(" per file")});
        declared += size;
        candidates.append({file, path, *mime, size});
        // Both limits allow the exact number: with maxFiles at 2, the third candidate stops the
        // walk. When both are passed at once, the message names the file count.
        if (limits && (candidates.size() > limits->maxFiles || limits->maxSiteBytes < declared)) {
            return stopEarly(candidates.size() > limits->maxFiles
                                 ? QStringLiteral("More than %1 files").arg(limits->maxFiles)
                                 : QStringLiteral("Over the ")
                                     + formatMegabytes(limits->maxSiteBytes)
                                     + QStringLiteral(" site limit"));
        }
    }

    qint64 total = 0;
    for (const Candidate &candidate : std::as_const(candidates)) {
        // The walk has already reported this file, so it isn't read; its reported size keeps the
        // total complete.
        if (limits && candidate.size > limits->maxFileBytes) {
            total += candidate.size;
            continue;
        }
        const auto hashed = hashFile(candidate);
        if (!hashed)
            return readFailure(candidate.path);
        total += hashed->first.bytes;
        build.usesProjectData = build.usesProjectData || hashed->second;
        build.entries.append(hashed->first);
    }

    // Looks at the candidates, not the entries: an index.html over the file limit has no entry but
    // is present. "docs/index.html" doesn't count.
    const bool hasIndex = std::any_of(candidates.cbegin(), candidates.cend(), [](const auto &c) {
        return c.path == QLatin1String("index.html");
    });
    if (!hasIndex)
        build.problems.append({QStringLiteral("index.html"),
                               QStringLiteral("A built site needs an index.html at the top")});
    // The walk compared reported sizes; this total uses the bytes read, which differ if a file
    // grew in between.
    if (limits && limits->maxSiteBytes < total)
        build.problems.append({QString(),
                               formatMegabytes(total) + QStringLiteral(" is over the ")
                                   + formatMegabytes(limits->maxSiteBytes)
                                   + QStringLiteral(" site limit")});
    std::stable_sort(build.entries.begin(), build.entries.end(), byPath);
    std::stable_sort(build.skipped.begin(), build.skipped.end(), byPath);
    build.totalBytes = total;
    return build;
}

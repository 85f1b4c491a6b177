/*
 * Resolves the addresses found in a page to candidate file paths, and turns file paths into
 * publishable names and relative addresses. For loading, `candidates` decodes an address, picks
 * its base folder, normalises the joined path and expands it into the files to try, in order. For
 * publishing, `publishable` mends a path component by component and `relativeURL` writes the link
 * between two paths. The functions work on their arguments alone, and a path that climbs above the
 * root yields no result.
 */
#include "hosting/pages/hosted_page_paths.h"

#include "tallowin_kit/text_rules.h"

#include "foundation/percent_decoding.h"
#include "hosting/hosted_path_rules.h"

#include <QUrl>

namespace HostedPagePaths {
namespace {

// The characters one path segment keeps unencoded: those of a URL path less "/", "?", "#" and
// ";" (the unreserved ones stay by themselves).
const QByteArray &pathSegmentAllowed()
{
    static const QByteArray allowed("!$&'()*+,:=@");
    return allowed;
}

// The part before the last "/", or the empty root when there is none: "a/b.html" gives "a",
// "b.html" gives "".
QString directoryOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

} // namespace

std::optional<QString> normalized(const QString &path)
{
    QStringList kept;
    for (const QString &component : path.split(u'/', Qt::SkipEmptyParts)) {
        if (component == u".")
            continue;
        if (component == u"..") {
            // Nothing is left to remove, so the path would leave the root: "a/../../b" fails at
            // its second "..", while "a/../b" gives "b".
            if (kept.isEmpty())
                return std::nullopt;
            kept.removeLast();
            continue;
        }
        kept.append(component);
    }
    return kept.join(u'/');
}

std::pair<QString, QString> splitSuffix(const QString &address)
{
    const qsizetype query = address.indexOf(u'?');
    const qsizetype fragment = address.indexOf(u'#');
    // The earlier separator wins, so a "?" inside a fragment stays there: "a.html#x?y" splits into
    // "a.html" and "#x?y".
    qsizetype at = query < 0 ? fragment : (fragment < 0 ? query : std::min(query, fragment));
    if (at < 0)
        return {address, QString()};
    return {address.left(at), address.mid(at)};
}

std::optional<QString> percentDecoded(const QString &text)
{
    return strictPercentDecoded(text);
}

QStringList fileCandidates(const QString &normalizedPath, bool namesFolder)
{
    if (normalizedPath.isEmpty())
        return {QStringLiteral("index.html")};
    if (namesFolder)
        return {normalizedPath + QStringLiteral("/index.html")};
    // Looks at the last component alone, so "v1.2/about" still gets all three candidates.
    if (normalizedPath.section(u'/', -1).contains(u'.'))
        return {normalizedPath};
    return {normalizedPath, normalizedPath + QStringLiteral(".html"),
            normalizedPath + QStringLiteral("/index.html")};
}

QStringList candidates(const QString &pathPart, const QString &documentPath, const QString &rootDir)
{
    // Decoding comes before the path is taken apart, so an encoded "/" or ".." acts as a plain
    // one. Text that doesn't decode is used as written.
    const QString decoded = percentDecoded(pathPart).value_or(pathPart);
    QString base = rootDir;
    QString path = decoded;
    if (decoded.startsWith(u'/')) {
        qsizetype first = 0;
        while (first < path.size() && path[first] == u'/')
            ++first;
        path = path.mid(first);
    } else {
        // A relative address starts at the document's own folder, and `rootDir` plays no part.
        base = directoryOf(documentPath);
    }
    const std::optional<QString> resolved = normalized(base.isEmpty() ? path : base + u'/' + path);
    if (!resolved)
        return {};
    // Normalising drops the trailing "/", so the folder hint is read from the decoded text:
    // "docs/" leads to "docs/index.html" alone.
    return fileCandidates(*resolved, decoded.endsWith(u'/'));
}

QString relativeURL(const QString &documentPath, const QString &targetPath)
{
    const QStringList directory = directoryOf(documentPath).split(u'/', Qt::SkipEmptyParts);
    const QStringList target = targetPath.split(u'/', Qt::SkipEmptyParts);
    qsizetype shared = 0;
    // The target's last component is its file name and never counts as a shared folder. From
    // "a/b/page.html" to "a/img/x.png" one folder is shared, which gives "../img/x.png".
    const qsizetype most = std::min(directory.size(), target.size() - 1);
    while (shared < most && directory[shared] == target[shared])
        ++shared;
    QStringList parts;
    for (qsizetype k = shared; k < directory.size(); ++k)
        parts.append(QStringLiteral(".."));
    for (qsizetype k = shared; k < target.size(); ++k)
        parts.append(QString::fromLatin1(QUrl::toPercentEncoding(target[k], pathSegmentAllowed())));
    return parts.join(u'/');
}

QString sanitizedComponent(const QString &component)
{
    QString out;
    // Walks code points rather than UTF-16 units, so a character stored as a surrogate pair is
    // judged and kept whole.
    for (char32_t scalar : component.toUcs4()) {
        if (scalar == U' ' || isInvisibleCharacter(scalar))
            continue;
        if (scalar == U'%' || scalar == U'\\')
            scalar = U'-';
        out.append(TallowinKit::TextRules::textOfCodePoint(scalar));
    }
    // Runs after the removals, so a dot they bring to the front goes too: " .env" becomes "env".
    qsizetype dots = 0;
    while (dots < out.size() && out[dots] == u'.')
        ++dots;
    out.remove(0, dots);
    return out.isEmpty() ? QStringLiteral("file") : out;
}

QString publishable(const QString &path)
{
    if (!hostedPathProblem(path))
        return path;
    QStringList components = path.split(u'/', Qt::SkipEmptyParts);
    for (QString &component : components)
        component = sanitizedComponent(component);
    // Only the first component is compared; a deeper "_tw" folder keeps its name.
    if (!components.isEmpty() && components.first() == u"_tw")
        components.first() = QStringLiteral("tw");
    QString out = components.join(u'/');
    // Compares the whole path, so these names change at the root only: "_headers" becomes
    // "site_headers", "a/_headers" stays.
    if (out == u"_headers" || out == u"_redirects" || out == u"_routes.json")
        out.prepend(QStringLiteral("site"));
    if (out.endsWith(QStringLiteral(".map")))
        out.append(QStringLiteral(".json"));
    // Measured in UTF-8 bytes, where one character can take several. Leading folders go one at a
    // time and the file name is kept.
    while (out.toUtf8().size() > 512 && out.contains(u'/'))
        out = out.mid(out.indexOf(u'/') + 1);
    return out;
}

QString numbered(const QString &path, int n)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString directory = slash < 0 ? QString() : path.left(slash);
    const QStringList components = path.split(u'/', Qt::SkipEmptyParts);
    QString name = components.isEmpty() ? QString() : components.last();
    // "img/a.tar.gz" with 2 becomes "img/a.tar-2.gz", and "README" becomes "README-2". A name
    // whose only dot comes first gets the number at its end.
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString number = u'-' + QString::number(n);
    if (dot > 0)
        name.insert(dot, number);
    else
        name.append(number);
    return slash < 0 ? name : directory + u'/' + name;
}

} // namespace HostedPagePaths

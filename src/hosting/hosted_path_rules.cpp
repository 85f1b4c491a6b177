/*
 * Holds the rules that decide which names, paths and file types may be published.
 * hostedNameRefusal judges a single name, for items that are left out; hostedPathProblem judges a
 * whole relative path and returns a short code, which hostedPathProblemMessage turns into readable
 * text. The type checks go by the extension alone and never open a file. The lookup tables are
 * built on first use and shared by later calls.
 */
#include "hosted_path_rules.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace {

// Matched exactly, letter case included. These names get the system file reason, although most
// would also count as hidden.
const QSet<QString> &systemFileNames()
{
    static const QSet<QString> names {
        QStringLiteral(".DS_Store"), QStringLiteral("Thumbs.db"),  QStringLiteral("desktop.ini"),
        QStringLiteral(".gitkeep"),  QStringLiteral(".gitignore"), QStringLiteral(".gitattributes"),
        QStringLiteral(".nojekyll"), QStringLiteral(".npmignore"), QStringLiteral(".eslintcache"),
    };
    return names;
}

// A narrower set than mimeTypes(): "txt", "avif" and "webmanifest" have a type there but aren't
// allowed in a page. Each extension here also has an entry there.
const QSet<QString> &pageFileExtensions()
{
    static const QSet<QString> extensions {
        QStringLiteral("html"), QStringLiteral("css"),   QStringLiteral("js"),
        QStringLiteral("mjs"),  QStringLiteral("json"),  QStringLiteral("png"),
        QStringLiteral("jpg"),  QStringLiteral("jpeg"),  QStringLiteral("gif"),
        QStringLiteral("webp"), QStringLiteral("svg"),   QStringLiteral("ico"),
        QStringLiteral("woff"), QStringLiteral("woff2"), QStringLiteral("mp3"),
        QStringLiteral("mp4"),  QStringLiteral("webm"),
    };
    return extensions;
}

// Keys are lower case without the dot, the form extensionOf returns. The inspector's hashFile
// compares "text/html" and "text/javascript" literally to pick the files it searches, so changing
// those values here would end that search.
const QHash<QString, QString> &mimeTypes()
{
    static const QHash<QString, QString> types {
        {QStringLiteral("html"), QStringLiteral("text/html")},
        {QStringLiteral("css"), QStringLiteral("text/css")},
        {QStringLiteral("js"), QStringLiteral("text/javascript")},
        {QStringLiteral("mjs"), QStringLiteral("text/javascript")},
        {QStringLiteral("json"), QStringLiteral("application/json")},
        {QStringLiteral("webmanifest"), QStringLiteral("application/manifest+json")},
        {QStringLiteral("txt"), QStringLiteral("text/plain")},
        {QStringLiteral("png"), QStringLiteral("image/png")},
        {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("gif"), QStringLiteral("image/gif")},
        {QStringLiteral("webp"), QStringLiteral("image/webp")},
        {QStringLiteral("avif"), QStringLiteral("image/avif")},
        {QStringLiteral("svg"), QStringLiteral("image/svg+xml")},
        {QStringLiteral("ico"), QStringLiteral("image/x-icon")},
        {QStringLiteral("woff"), QStringLiteral("font/woff")},
        {QStringLiteral("woff2"), QStringLiteral("font/woff2")},
        {QStringLiteral("mp3"), QStringLiteral("audio/mpeg")},
        {QStringLiteral("mp4"), QStringLiteral("video/mp4")},
        {QStringLiteral("webm"), QStringLiteral("video/webm")},
    };
    return types;
}

// The extension of the last non-empty component, lower-cased; none for a name without a dot
// or whose only dot leads it.
std::optional<QString> extensionOf(const QString &path)
{
    const QStringList pieces = path.split(u'/', Qt::SkipEmptyParts);
    const QString last = pieces.isEmpty() ? path : pieces.last();
    const qsizetype dot = last.lastIndexOf(u'.');
    if (dot <= 0)
        return std::nullopt;
    // "photo.PNG" gives "png" and "a.tar.gz" gives "gz". A trailing dot gives an empty extension,
    // which neither table holds.
    return last.mid(dot + 1).toLower();
}

} // namespace

// The ranges include both ends. An ordinary space, 0x20, lies just outside the first one, so names
// with spaces pass.
bool isInvisibleCharacter(char32_t c)
{
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || (c >= 0x200B && c <= 0x200F)
        || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

bool containsInvisibleCharacters(const QString &text)
{
    for (const char32_t scalar : text.toUcs4()) {
        if (isInvisibleCharacter(scalar))
            return true;
    }
    return false;
}

std::optional<QString> hostedNameRefusal(const QString &name)
{
    // Answered first, because the leading dot would otherwise have it refused as hidden.
    if (name == QLatin1String(".well-known"))
        return std::nullopt;
    if (systemFileNames().contains(name) || name.startsWith(QLatin1String("._")))
        return QStringLiteral("System file, not published");
    // "." and ".." aren't hidden names; within a path, hostedPathProblem reports them as
    // "traversal".
    if (name.startsWith(u'.') && name != QLatin1String(".") && name != QLatin1String(".."))
        return QStringLiteral("Hidden, not published");
    return std::nullopt;
}

// Returns the first problem in a fixed order, or none for an acceptable path. The order picks the
// code: "/a" is "absolute" rather than "empty_segment", and ".." is "traversal" rather than
// "dotfile".
std::optional<QString> hostedPathProblem(const QString &path)
{
    // The limit counts UTF-8 bytes, not characters: "é" can take two. Exactly 512 passes.
    const qsizetype bytes = path.toUtf8().size();
    if (bytes == 0)
        return QStringLiteral("empty");
    if (bytes > 512)
        return QStringLiteral("too_long");
    if (path.startsWith(u'/'))
        return QStringLiteral("absolute");
    if (path.contains(u'\\'))
        return QStringLiteral("backslash");
    if (containsInvisibleCharacters(path))
        return QStringLiteral("control_character");
    // Catches a slash, backslash, dot or zero byte written in percent form, in either letter case,
    // since a URL decoder would turn "a%2Fb" into "a/b".
    static const QRegularExpression encoded(QStringLiteral("%(2f|5c|2e|00)"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (encoded.match(path).hasMatch())
        return QStringLiteral("encoded_separator");
    // This split keeps empty pieces, so "a//b" and "a/" both give "empty_segment".
    for (const QString &piece : path.split(u'/')) {
        if (piece.isEmpty())
            return QStringLiteral("empty_segment");
        if (piece == QLatin1String(".") || piece == QLatin1String(".."))
            return QStringLiteral("traversal");
        if (piece.startsWith(u'.'))
            return QStringLiteral("dotfile");
    }
    // Reserved only at the top of the site: "_tw/x.js" and "_headers" are refused here,
    // "docs/_headers" and "_twig.js" are not.
    if (path == QLatin1String("_tw") || path.startsWith(QLatin1String("_tw/"))
        || path == QLatin1String("_headers") || path == QLatin1String("_redirects")
        || path == QLatin1String("_routes.json"))
        return QStringLiteral("reserved");
    if (path.endsWith(QLatin1String(".map")))
        return QStringLiteral("source_map");
    return std::nullopt;
}

QString hostedPathProblemMessage(const QString &code)
{
    static const QHash<QString, QString> messages {
        {QStringLiteral("too_long"), QStringLiteral("Path is too long")},
        {QStringLiteral("absolute"), QStringLiteral("Unusual path")},
        {QStringLiteral("backslash"), QStringLiteral("Unusual path")},
        {QStringLiteral("control_character"), QStringLiteral("Name has invisible characters")},
        {QStringLiteral("encoded_separator"), QStringLiteral("Unusual path")},
        {QStringLiteral("empty_segment"), QStringLiteral("Unusual path")},
        {QStringLiteral("traversal"), QStringLiteral("Unusual path")},
        {QStringLiteral("dotfile"), QStringLiteral("Hidden files aren't published")},
        {QStringLiteral("reserved"), QStringLiteral("This name is reserved")},
        {QStringLiteral("source_map"), QStringLiteral("Source maps aren't published")},
    };
    // A code without an entry, such as "empty", gets the general text.
    return messages.value(code, QStringLiteral("Can't be published"));
}

// None means no known type, whether the extension is missing or unlisted; the inspector then
// reports the file as a problem.
std::optional<QString> hostedMimeType(const QString &path)
{
    const std::optional<QString> extension = extensionOf(path);
    if (!extension)
        return std::nullopt;
    const auto found = mimeTypes().constFind(*extension);
    if (found == mimeTypes().cend())
        return std::nullopt;
    return *found;
}

bool isHostedPageFileType(const QString &path)
{
    const std::optional<QString> extension = extensionOf(path);
    return extension && pageFileExtensions().contains(*extension);
}

// Returns the first problem found, or none. An empty list already fails as "missing_index".
std::optional<QString> hostedPageManifestProblem(const QList<std::pair<QString, qint64>> &files,
                                                 std::optional<qint64> maxPageFiles,
                                                 std::optional<qint64> maxPageBytes)
{
    const bool hasIndex = std::any_of(files.cbegin(), files.cend(), [](const auto &file) {
        return file.first == QLatin1String("index.html");
    });
    if (!hasIndex)
        return QStringLiteral("missing_index");
    // Without a given limit the page may hold one file, so index.html plus "a.css" gives
    // "too_many_files".
    if (files.size() > maxPageFiles.value_or(1))
        return QStringLiteral("too_many_files");
    for (const auto &file : files) {
        if (!isHostedPageFileType(file.first))
            return QStringLiteral("type_not_allowed");
    }
    // Unlike the file count, an absent size limit means no check. A total equal to the limit
    // passes.
    if (maxPageBytes) {
        qint64 total = 0;
        // A negative size counts as 0, so it can't lower the total.
        for (const auto &file : files)
            total += std::max<qint64>(file.second, 0);
        if (total > *maxPageBytes)
            return QStringLiteral("too_large");
    }
    return std::nullopt;
}

/*
 * Sorts the addresses found in a page into those to copy, fetch, report or leave alone, and names
 * the copies of outside files. `classify` is a chain of early returns whose order matters:
 * addresses with nothing to load go first, then absolute ones, then relative ones, which are read
 * against `origin` in a copied file and against the page's folders otherwise. `frameURL` applies
 * similar scheme and local host tests to embedded frames.
 */
#include "hosting/pages/hosted_page_classification.h"

#include "hosting/build_output_inspector.h"
#include "hosting/hosted_path_rules.h"
#include "hosting/pages/hosted_page_paths.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <array>

namespace HostedPageTransformer {
namespace {

bool hasIgnoredScheme(const QString &lowered)
{
    static const std::array<QStringView, 7> schemes {u"data:",       u"blob:",  u"mailto:", u"tel:",
                                                     u"javascript:", u"about:", u"sms:"};
    return std::any_of(schemes.begin(), schemes.end(),
                       [&](QStringView scheme) { return lowered.startsWith(scheme); });
}

// Expects lower-cased text. "//host/a.js" counts as absolute, while "img/a:b.png" does not, since
// a slash comes before its colon.
bool isAbsolute(const QString &lowered)
{
    static const QRegularExpression scheme(QStringLiteral("^[a-z][a-z0-9+.\\-]*:"));
    return lowered.startsWith(QStringLiteral("//")) || scheme.match(lowered).hasMatch();
}

// The text as an address, "https:" put before a scheme-relative one; none when it does not
// parse.
std::optional<QUrl> parsedAddress(const QString &text)
{
    const QUrl url(text.startsWith(QStringLiteral("//")) ? QStringLiteral("https:") + text : text);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

bool isWebScheme(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == u"https" || scheme == u"http";
}

} // namespace

Target classify(const HostedPageScanner::Reference &reference, const QString &documentPath,
                const QString &rootDir, const std::optional<QUrl> &origin)
{
    const QString value = reference.value.trimmed();
    const QString pathPart = HostedPagePaths::splitSuffix(value).first;
    if (value.isEmpty() || value.startsWith(u'#') || pathPart.isEmpty())
        return Target::ignore();
    const QString lowered = value.toLower();
    // Must precede the absolute test, which would also match "data:" or "mailto:" and report them
    // as loading from another site.
    if (hasIgnoredScheme(lowered))
        return Target::ignore();
    const auto &kind = reference.kind;
    const bool isLink = kind.isAttribute(u"a", u"href") || kind.isAttribute(u"area", u"href");
    const bool isFrame = !kind.css && (kind.tag == u"iframe" || kind.tag == u"frame");
    const bool isFormAction = kind.isAttribute(u"form", u"action");
    if (lowered.startsWith(QStringLiteral("file:")))
        return Target::wontWork(thisComputerMessage);

    if (isAbsolute(lowered)) {
        const std::optional<QUrl> url = parsedAddress(value);
        if (url && !url->host().isEmpty() && isLocalHost(url->host().toLower()))
            return Target::wontWork(thisComputerMessage);
        if (isLink || isFrame || isFormAction)
            return Target::ignore();
        // Other schemes, such as "ftp:", and text that does not parse cannot be copied.
        if (!url || !isWebScheme(*url))
            return Target::wontWork(otherSiteMessage);
        return Target::outside(*url);
    }

    if (origin) {
        if (isLink)
            return Target::ignore();
        const QUrl relative(value);
        if (!relative.isValid())
            return Target::ignore();
        return Target::outside(origin->resolved(relative));
    }

    if (isFormAction)
        return Target::ignore();
    if (isFrame)
        return Target::wontWork(embeddedPageMessage);
    // An empty list means that no source path can be tried, which is kept apart from a file that
    // is merely absent.
    const QStringList candidates = HostedPagePaths::candidates(pathPart, documentPath, rootDir);
    return candidates.isEmpty() ? Target::outsideRoot() : Target::local(candidates);
}

bool isLocalHost(const QString &host)
{
    return host == u"localhost" || host.endsWith(QStringLiteral(".localhost"))
        || host == u"127.0.0.1" || host.startsWith(QStringLiteral("127.")) || host == u"::1"
        || host == u"[::1]" || host == u"0.0.0.0";
}

std::optional<QUrl> frameURL(const QString &src, const std::optional<QUrl> &origin)
{
    const QString text = src.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    std::optional<QUrl> url;
    const QUrl relative(text);
    // Resolving leaves an absolute `src` as it is. Without an origin, a relative one has no web
    // scheme and is turned away below.
    if (origin && relative.isValid())
        url = origin->resolved(relative);
    else
        url = parsedAddress(text);
    if (!url || !isWebScheme(*url) || url->host().isEmpty() || isLocalHost(url->host().toLower()))
        return std::nullopt;
    return url;
}

ContentKind contentKind(const QString &path)
{
    // A path without a known type holds none, equals neither text and so ends as `Other`.
    const std::optional<QString> type = hostedMimeType(path);
    if (type == u"text/html")
        return ContentKind::Html;
    if (type == u"text/css")
        return ContentKind::Css;
    return ContentKind::Other;
}

QString vendorPath(const QUrl &url, const QByteArray &data, const QString &ext)
{
    QString host;
    for (QChar c : url.host().toLower()) {
        // Keeps the host to one plain folder name; the colons of an IPv6 host, for example, are
        // dropped.
        if (c.isLetterOrNumber() || c == u'.' || c == u'-')
            host.append(c);
    }
    if (host.isEmpty())
        host = QStringLiteral("site");
    // The name depends on the content: equal bytes from one host with the same extension share a
    // path, and changed bytes get a new one.
    const QString digest
        = hostedHexDigest(QCryptographicHash::hash(data, QCryptographicHash::Sha256)).left(16);
    return QStringLiteral("vendor/") + host + u'/' + digest + u'.' + ext;
}

QString addressKey(const QUrl &url)
{
    // Lookups compare this text exactly, so keys have to be made here rather than from the address
    // as the page spells it.
    return url.toString(QUrl::FullyEncoded);
}

} // namespace HostedPageTransformer

/*
 * Decides whether an outside address may be fetched, what extension its copy gets and how a
 * refusal is worded. The URL rule works on the text alone and rejects local names and private
 * literals; an ordinary name passes it and is judged again through `AddressPolicy::isPrivate` once
 * resolved. Both routes end in the numeric range tests at the bottom, where IPv6 addresses that
 * wrap an IPv4 one are handed to the IPv4 test. `annotate` then carries the refusals into the
 * page's report.
 */
#include "hosting/pages/hosted_outside_files.h"

#include "hosting/pages/hosted_page_classification.h"

#include <QHostAddress>

#include <algorithm>

namespace HostedOutsideFiles {
namespace {

// The values are canonical: "jpeg" maps to "jpg" and "mjs" to "js", matching the values of the
// content type table so that `copyExtension` can compare the two directly.
const QHash<QString, QString> &copyExtensionByPathExtension()
{
    static const QHash<QString, QString> table {
        {"css", "css"},     {"js", "js"},   {"mjs", "js"},   {"json", "json"},
        {"png", "png"},     {"jpg", "jpg"}, {"jpeg", "jpg"}, {"gif", "gif"},
        {"webp", "webp"},   {"svg", "svg"}, {"ico", "ico"},  {"woff", "woff"},
        {"woff2", "woff2"}, {"mp3", "mp3"}, {"mp4", "mp4"},  {"webm", "webm"}};
    return table;
}

const QHash<QString, QString> &copyExtensionByContentType()
{
    static const QHash<QString, QString> table {{"text/css", "css"},
                                                {"text/javascript", "js"},
                                                {"application/javascript", "js"},
                                                {"application/x-javascript", "js"},
                                                {"application/json", "json"},
                                                {"image/png", "png"},
                                                {"image/jpeg", "jpg"},
                                                {"image/gif", "gif"},
                                                {"image/webp", "webp"},
                                                {"image/svg+xml", "svg"},
                                                {"image/x-icon", "ico"},
                                                {"image/vnd.microsoft.icon", "ico"},
                                                {"font/woff", "woff"},
                                                {"application/font-woff", "woff"},
                                                {"font/woff2", "woff2"},
                                                {"application/font-woff2", "woff2"},
                                                {"audio/mpeg", "mp3"},
                                                {"video/mp4", "mp4"},
                                                {"video/webm", "webm"}};
    return table;
}

// Kinds a copy may be trusted by its extension when the server names no type or a generic one;
// never a text kind.
const QSet<QString> &copyKindsTrustedByExtension()
{
    static const QSet<QString> kinds {"woff", "woff2", "png", "jpg", "gif",
                                      "webp", "ico",   "mp3", "mp4", "webm"};
    return kinds;
}

// Looks only at the last path segment, so a query plays no part: "/a/Site.min.CSS" gives "css". A
// name whose only dot comes first, such as ".hidden", has no extension.
QString pathExtension(const QUrl &url)
{
    const QString name = url.path().section(u'/', -1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.mid(dot + 1).toLower() : QString();
}

bool hasPrivateSuffix(const QString &host)
{
    // The leading dot is part of each suffix: "printer.local" matches, "mylocal" does not.
    for (const char *suffix : {".local", ".internal", ".lan", ".home.arpa"}) {
        if (host.endsWith(QLatin1String(suffix)))
            return true;
    }
    return false;
}

} // namespace

QString refusalText(Refusal refusal)
{
    switch (refusal) {
    case Refusal::NotSecure:
        return QStringLiteral("Not a secure address, so no copy was made");
    case Refusal::PrivateNetwork:
        return QStringLiteral("Points at a private network, so no copy was made");
    case Refusal::WrongType:
        return QStringLiteral("Not a kind of file a page can carry");
    case Refusal::TooLarge:
        return QStringLiteral("Too large to copy");
    case Refusal::Failed:
        return QStringLiteral("Couldn't download a copy");
    }
    return {};
}

// Compares with the exact output of `refusalText`, so the five texts must stay distinct, and text
// saved under an earlier wording would no longer be recognised.
std::optional<Refusal> refusalFromText(const QString &text)
{
    for (Refusal refusal : {Refusal::NotSecure, Refusal::PrivateNetwork, Refusal::WrongType,
                            Refusal::TooLarge, Refusal::Failed}) {
        if (refusalText(refusal) == text)
            return refusal;
    }
    return std::nullopt;
}

std::optional<Refusal> refusal(const QUrl &url)
{
    if (url.scheme().toLower() != u"https")
        return Refusal::NotSecure;
    // An address carrying a user name or password is refused even over https.
    if (!url.userName().isEmpty() || !url.password().isEmpty())
        return Refusal::NotSecure;
    // -1 means that the address names no port; an explicit 443 is equally accepted.
    if (url.port() != -1 && url.port() != 443)
        return Refusal::NotSecure;
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return Refusal::NotSecure;
    if (HostedPageTransformer::isLocalHost(host) || hasPrivateSuffix(host))
        return Refusal::PrivateNetwork;
    // A single-label name such as "intranet" is normally resolved inside the local network.
    if (!host.contains(u'.'))
        return Refusal::PrivateNetwork;
    QString literal = host;
    while (literal.startsWith(u'['))
        literal.remove(0, 1);
    while (literal.endsWith(u']'))
        literal.chop(1);
    if (isPrivateAddress(literal))
        return Refusal::PrivateNetwork;
    return std::nullopt;
}

std::optional<QString> copyExtension(const QUrl &url, const QString &contentType)
{
    // Drops parameters and case: "Text/CSS; charset=utf-8" becomes "text/css".
    const QString type
        = contentType.section(u';', 0, 0, QString::SectionSkipEmpty).trimmed().toLower();
    const QString extension = pathExtension(url);
    const auto byPath = copyExtensionByPathExtension().constFind(extension);
    const auto byType = copyExtensionByContentType().constFind(type);
    const bool hasByType = byType != copyExtensionByContentType().cend();
    // With a known extension the served type must agree: "a.jpeg" as image/jpeg gives "jpg", while
    // "a.css" as text/html gives none. With a generic type, "a.woff2" is accepted on its extension
    // but "a.css" is not.
    if (!extension.isEmpty() && byPath != copyExtensionByPathExtension().cend()) {
        if (hasByType && *byType == *byPath)
            return *byPath;
        const bool generic = type.isEmpty() || type == u"application/octet-stream"
            || type == u"binary/octet-stream";
        if (!generic || !copyKindsTrustedByExtension().contains(*byPath))
            return std::nullopt;
        return *byPath;
    }
    // An extension outside the table, as in "a.php", is refused even when the served type is a
    // known one.
    if (!extension.isEmpty())
        return std::nullopt;
    // Only a path without an extension is named by its type alone, so "/css" served as text/css
    // gives "css".
    return hasByType ? std::optional<QString>(*byType) : std::nullopt;
}

std::optional<Refusal> AddressPolicy::refusal(const QUrl &url) const
{
    // The qualification is needed: a plain `refusal(url)` would find this member and call itself
    // without end.
    return HostedOutsideFiles::refusal(url);
}

bool AddressPolicy::isPrivate(const QString &numericAddress) const
{
    return isPrivateAddress(numericAddress);
}

const AddressPolicy &AddressPolicy::standard()
{
    static const AddressPolicy policy;
    return policy;
}

bool redirectAllowed(const QUrl &from, const QUrl &to, const AddressPolicy &policy)
{
    // The policy check covers the target's scheme and port, so the comparison below needs only the
    // hosts. A subdomain counts as a different host.
    if (!to.isValid() || policy.refusal(to) || !from.isValid() || from.host().isEmpty())
        return false;
    return from.host().toLower() == to.host().toLower();
}

HostedPageTransformer::Report annotate(HostedPageTransformer::Report report,
                                       const QHash<QString, Refusal> &refused)
{
    // Lines are matched by their path against the refused address text, so both must use the same
    // spelling; the remaining lines keep their message.
    for (auto &item : report.wontWork) {
        const auto found = refused.constFind(item.path);
        if (found != refused.cend())
            item.message = refusalText(*found);
    }
    report.downloadable.removeIf([&](const QString &url) { return refused.contains(url); });
    return report;
}

} // namespace HostedOutsideFiles

bool isPrivateIPv4(quint32 address)
{
    const auto in = [address](quint32 network, int bits) {
        const quint32 mask = bits == 0 ? 0 : ~quint32(0) << (32 - bits);
        return (address & mask) == network;
    };
    return in(0x00000000, 8) || in(0x0A000000, 8) || in(0x7F000000, 8) || in(0xA9FE0000, 16)
        || in(0xAC100000, 12) || in(0xC0A80000, 16) || in(0x64400000, 10) || in(0xC0000000, 24)
        || in(0xC6120000, 15) || address >= 0xE0000000;
}

bool isPrivateIPv6(const std::array<quint8, 16> &address)
{
    // The unspecified address "::".
    if (std::all_of(address.begin(), address.end(), [](quint8 b) { return b == 0; }))
        return true;
    // Shared by two tests below: loopback "::1" and the IPv4-mapped form.
    const bool tenZeros
        = std::all_of(address.begin(), address.begin() + 10, [](quint8 b) { return b == 0; });
    if (tenZeros && address[10] == 0 && address[11] == 0 && address[12] == 0 && address[13] == 0
        && address[14] == 0 && address[15] == 1)
        return true;
    // Unique local addresses (fc00::/7) and multicast (ff00::/8).
    if (address[0] == 0xFC || address[0] == 0xFD || address[0] == 0xFF)
        return true;
    // Link-local fe80::/10: the prefix ends two bits into the second byte, which therefore runs
    // from 0x80 to 0xBF.
    if (address[0] == 0xFE && address[1] >= 0x80 && address[1] <= 0xBF)
        return true;
    if (tenZeros && address[10] == 0xFF && address[11] == 0xFF)
        return isPrivateIPv4(quint32(address[12]) << 24 | quint32(address[13]) << 16
                             | quint32(address[14]) << 8 | quint32(address[15]));
    return false;
}

bool isPrivateAddress(const QString &text)
{
    QHostAddress address;
    // False here means "not a number", not "public"; a host name has to be resolved before this
    // answer says anything about it.
    if (!address.setAddress(text))
        return false;
    if (address.protocol() == QAbstractSocket::IPv4Protocol)
        return isPrivateIPv4(address.toIPv4Address());
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::array<quint8, 16> out {};
        std::copy(std::begin(bytes.c), std::end(bytes.c), out.begin());
        return isPrivateIPv6(out);
    }
    return false;
}

#pragma once

#include "hosting/pages/hosted_page_scanner.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// What each address of a page is once published: a file beside the page to copy, a file on
// another site that may be copied under "vendor/", something that cannot work online, or
// something to leave alone. Pure; any thread.
namespace HostedPageTransformer {

inline const QString thisComputerMessage
    = QStringLiteral("Points at this computer, which isn't reachable online");
inline const QString otherSiteMessage
    = QStringLiteral("Loads from another site, which a published page can't do");
inline const QString embeddedPageMessage = QStringLiteral("Embedded pages don't show online");
inline const QString callsOtherSiteMessage
    = QStringLiteral("Calls another site, which may not work online");

struct Target
{
    enum class Case { WontWork, Local, Outside, Ignore, OutsideRoot };

    Case which = Case::Ignore;
    // WontWork: what the person is told.
    QString message;
    // Local: the source paths to try, in order.
    QStringList candidates;
    // Outside: the absolute address.
    QUrl url;

    static Target wontWork(const QString &message) { return {Case::WontWork, message, {}, {}}; }
    static Target local(const QStringList &candidates) { return {Case::Local, {}, candidates, {}}; }
    static Target outside(const QUrl &url) { return {Case::Outside, {}, {}, url}; }
    static Target ignore() { return {}; }
    static Target outsideRoot() { return {Case::OutsideRoot, {}, {}, {}}; }

    bool operator==(const Target &) const = default;
};

enum class ContentKind { Html, Css, Other };

// The class of a reference written in the file at `documentPath`. `rootDir` is the entry's
// folder (where a "/" address starts); `origin` the address the holding file was copied from,
// none for the page's own files.
Target classify(const HostedPageScanner::Reference &reference, const QString &documentPath,
                const QString &rootDir, const std::optional<QUrl> &origin);

// Whether a lower-cased host names this computer.
bool isLocalHost(const QString &host);

// The web page on another site an embedded frame shows, or none.
std::optional<QUrl> frameURL(const QString &src, const std::optional<QUrl> &origin);

ContentKind contentKind(const QString &path);

// Where the copy of an outside file lives: "vendor/<host>/<16 hex of its SHA-256>.<ext>".
QString vendorPath(const QUrl &url, const QByteArray &data, const QString &ext);

// The address text an outside file is keyed by (copies, the vendor map, the report).
QString addressKey(const QUrl &url);

} // namespace HostedPageTransformer

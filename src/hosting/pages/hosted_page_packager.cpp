/*
 * Turns one HTML page into a single-file package, works out a readable name for it and keeps a map
 * from page to project in the user defaults. Text from the title element and from the file name
 * goes through the same shortening and cleaning step before it can become a name. The functions
 * hold no state of their own; the defaults entry is all that one call leaves for a later one.
 */
#include "hosting/pages/hosted_page_packager.h"

#include "foundation/user_defaults.h"
#include "hosting/hosted_request_payloads.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QVariantMap>

namespace HostedPagePackager {
namespace {

// The first `count` user-perceived characters of a text.
QString firstCharacters(const QString &text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int k = 0; k < count; ++k) {
        // Yields -1 past the last boundary, so a text with fewer than `count` characters comes
        // back whole.
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text;
        end = next;
    }
    return text.left(end);
}

qsizetype characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

// A shown name from a raw text: at most 80 characters, invisibles removed, trimmed; none when
// it is empty then.
std::optional<QString> shownName(const QString &raw)
{
    const QString text = removingInvisibles(firstCharacters(raw, 80)).trimmed();
    const qsizetype count = characterCount(text);
    // Counted again because removing characters can empty the text or change how the rest group
    // together.
    if (count < 1 || count > 80)
        return std::nullopt;
    return text;
}

std::optional<QHash<QString, QString>> storedProjects(const UserDefaults &defaults)
{
    const QVariant stored = defaults.value(pageProjectsKey);
    // One value that isn't text voids the whole map, and `remember` then starts from an empty one.
    if (stored.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    QHash<QString, QString> out;
    const QVariantMap map = stored.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.value().typeId() != QMetaType::QString)
            return std::nullopt;
        out.insert(it.key(), it.value().toString());
    }
    return out;
}

} // namespace

Package package(const QByteArray &html)
{
    return Package {.files = {Package::File {QStringLiteral("index.html"), html}},
                    .title = title(QString::fromUtf8(html))};
}

std::optional<QString> title(const QString &text)
{
    // The lazy group stops at the nearest closing tag and may span lines. A title element with
    // more than 300 units of content doesn't match.
    static const QRegularExpression titleElement(
        QStringLiteral("<title\\b[^>]*>([\\s\\S]{0,300}?)</title\\s*>"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = titleElement.match(QStringView(text).left(64000));
    if (!match.hasMatch())
        return std::nullopt;
    QString found = match.captured(1);
    // Other entities stay as written: "A &amp; B &lt;" becomes "A & B &lt;".
    found.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return shownName(found.simplified());
}

QString suggestedName(const std::optional<QString> &title, const QString &filename)
{
    if (title)
        return *title;
    // A dot in first place doesn't start an extension: "notes.v2.html" gives "notes.v2", while
    // ".page" stays whole.
    const qsizetype dot = filename.lastIndexOf(u'.');
    const QString stem = dot > 0 ? filename.left(dot) : filename;
    return shownName(stem).value_or(QStringLiteral("Page"));
}

std::optional<QString> projectID(const QString &pageKey, const UserDefaults &defaults)
{
    const auto projects = storedProjects(defaults);
    if (!projects || !projects->contains(pageKey))
        return std::nullopt;
    return projects->value(pageKey);
}

void remember(const QString &projectId, const QString &pageKey, UserDefaults &defaults)
{
    // The entry is rewritten as a whole, so the stored pairs are copied first; inserting last
    // replaces an earlier project of the same page.
    QVariantMap map;
    const auto projects = storedProjects(defaults).value_or(QHash<QString, QString> {});
    for (auto it = projects.cbegin(); it != projects.cend(); ++it)
        map.insert(it.key(), it.value());
    map.insert(pageKey, projectId);
    defaults.setValue(pageProjectsKey, map);
}

} // namespace HostedPagePackager

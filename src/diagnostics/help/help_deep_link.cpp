/*
 * Turns a help target into JSON and back, and reads a slug out of a help address. What toJson
 * writes, fromJson reads back as an equal value. slugFromURL checks the scheme and host on the raw
 * text and leaves to QUrl only the validity check and the decoded path.
 */
#include "help_deep_link.h"

#include <QRegularExpression>

QJsonObject HelpDeepLink::toJson() const
{
    QJsonObject object;
    if (slug)
        object.insert(QStringLiteral("slug"), *slug);
    return object;
}

std::optional<HelpDeepLink> HelpDeepLink::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonValue slug = value.toObject().value(QStringLiteral("slug"));
    // A missing or null key is still a valid link, one without a slug; a number, list or object
    // there refuses the whole value.
    if (slug.isUndefined() || slug.isNull())
        return HelpDeepLink {};
    if (!slug.isString())
        return std::nullopt;
    return HelpDeepLink {slug.toString()};
}

std::optional<QString> HelpDeepLink::slugFromURL(const QString &written)
{
    // QUrl lower-cases the scheme and host it parses; as written, they must be exactly so.
    static const QString prefix = QStringLiteral("tallowin://");
    if (!written.startsWith(prefix))
        return std::nullopt;
    QString authority = written.mid(prefix.size());
    static const QRegularExpression authorityEnds(QStringLiteral("[/?#]"));
    const qsizetype authorityEnd = authority.indexOf(authorityEnds);
    if (authorityEnd >= 0)
        authority.truncate(authorityEnd);
    // The user part goes before the port, since a colon may stand in it too: "me:x@help:80"
    // becomes "help:80", then "help".
    authority = authority.mid(authority.lastIndexOf(u'@') + 1);
    if (const qsizetype port = authority.lastIndexOf(u':'); port >= 0)
        authority.truncate(port);
    const QUrl url(written);
    if (authority != QStringLiteral("help") || !url.isValid())
        return std::nullopt;
    // Decoding comes before the stripping, so an encoded slash at either end is stripped too.
    const QString path = url.path(QUrl::FullyDecoded);
    qsizetype begin = 0;
    qsizetype end = path.size();
    while (begin < end && path.at(begin) == u'/')
        ++begin;
    while (end > begin && path.at(end - 1) == u'/')
        --end;
    if (begin == end)
        return std::nullopt;
    return path.mid(begin, end - begin);
}

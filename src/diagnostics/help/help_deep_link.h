#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>

#include <optional>

// What a help window shows: one window per value. Without a slug the window opens on its first
// page.
struct HelpDeepLink
{
    std::optional<QString> slug;

    bool operator==(const HelpDeepLink &) const = default;

    // {"slug": ...}, the key left out without a slug.
    QJsonObject toJson() const;
    static std::optional<HelpDeepLink> fromJson(const QJsonValue &value);

    // The slug a help URL names ("tallowin://help/<slug>", scheme and host exactly so as
    // written), or none. Slashes are stripped from both ends of the path only; query and
    // fragment are ignored.
    static std::optional<QString> slugFromURL(const QString &url);
};

inline size_t qHash(const HelpDeepLink &link, size_t seed = 0)
{
    return link.slug ? qHash(*link.slug, seed) : qHash(0, seed);
}

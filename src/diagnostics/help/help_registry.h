#pragma once

#include "diagnostics/help/help_surface.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The browsing sections of the help, in list order.
enum class HelpCategory { Normal, Stuck, Further };

QString helpCategoryRawValue(HelpCategory category);
std::optional<HelpCategory> helpCategoryFromRawValue(const QString &raw);
const QList<HelpCategory> &allHelpCategories();

// The index of the help topics shipped with the program ("help-registry.json"). Decoding is
// strict: one bad entry, or a missing key anywhere, leaves no registry at all.
struct HelpRegistry
{
    struct Entry
    {
        enum class Status { Live, Redirect, Retired };

        QString slug;
        Status status = Status::Live;
        std::optional<QString> redirectTo;
        HelpCategory category = HelpCategory::Normal;
        // Raw values of the surfaces that open this topic; unknown strings never match.
        QStringList surfaces;
        // More phrases search finds the topic's page under.
        QStringList quotes;

        static std::optional<Entry> fromJson(const QJsonValue &value);
        bool operator==(const Entry &) const = default;
    };

    // Kept with the registry (the reason a surface has no page); nothing acts on them.
    struct Waiver
    {
        QString key;
        QString reason;

        static std::optional<Waiver> fromJson(const QJsonValue &value);
        bool operator==(const Waiver &) const = default;
    };

    // In file order: the order of the lists and of search, and the first entry wins.
    QList<Entry> entries;
    QList<Waiver> waivers;

    static std::optional<HelpRegistry> fromJson(const QJsonValue &value);
    static std::optional<HelpRegistry> decode(const QByteArray &file);

    QList<Entry> liveEntries() const;
    // The first entry with that slug, whatever its status.
    std::optional<Entry> entryForSlug(const QString &slug) const;
    // The slug a surface opens: the first entry listing it decides; a redirect is followed one
    // step, to a live entry only. Whether that slug has a page is the caller's question.
    std::optional<QString> slugForSurface(HelpSurface surface) const;

    bool operator==(const HelpRegistry &) const = default;
};

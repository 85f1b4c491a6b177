#pragma once

#include "agents/adapters/launch_spec.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// One selectable option of the CLI catalog: a model, a model version or an effort. A model
// lists its concrete versions newest first; a version may need a minimum tool version.
struct CLICatalogOption
{
    QString id;
    QString label;
    std::optional<QList<CLICatalogOption>> versions;
    std::optional<QString> minVersion;

    bool operator==(const CLICatalogOption &other) const;
};

inline bool CLICatalogOption::operator==(const CLICatalogOption &other) const
{
    return id == other.id && label == other.label && versions == other.versions
        && minVersion == other.minVersion;
}

// What one CLI kind offers, and how it is launched (none: its built-in launch settings).
struct CLICatalogKind
{
    QList<CLICatalogOption> models;
    QList<CLICatalogOption> efforts;
    std::optional<LaunchSpec> launch;

    bool operator==(const CLICatalogKind &) const = default;
};

// What the CLI readiness store, the pane launcher and the consults read of the CLI catalog: its
// kinds. The persona library's catalog store implements it; this default is empty.
class CLICatalogSource
{
public:
    virtual ~CLICatalogSource() = default;
    virtual QHash<QString, CLICatalogKind> kinds() const { return {}; }

    // The reasoning efforts the kind's tool takes, in the catalog's order; none when it takes
    // none. Every screen that offers an effort asks this, never the kind's name.
    QList<CLICatalogOption> efforts(const QString &kind) const
    {
        return kinds().value(kind).efforts;
    }
    QStringList effortIds(const QString &kind) const
    {
        QStringList ids;
        for (const CLICatalogOption &effort : efforts(kind))
            ids << effort.id;
        return ids;
    }
    // The exact efforts a screen offers for the kind as (value, label): "Default" (no effort),
    // the kind's efforts, and a current value the catalog does not list, kept as "(current)";
    // none when the kind takes no effort.
    QList<std::pair<QString, QString>> effortChoices(const QString &kind,
                                                     const QString &current) const
    {
        const QList<CLICatalogOption> listed = efforts(kind);
        if (listed.isEmpty())
            return {};
        QList<std::pair<QString, QString>> choices {{QString(), QStringLiteral("Default")}};
        bool listsCurrent = current.isEmpty();
        for (const CLICatalogOption &effort : listed) {
            choices.append({effort.id, effort.label});
            listsCurrent = listsCurrent || effort.id == current;
        }
        if (!listsCurrent)
            choices.append({current, current + QStringLiteral(" (current)")});
        return choices;
    }
};

#pragma once

#include "agents/adapters/launch_spec.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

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
};

#pragma once

#include "agents/adapters/launch_spec.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One selectable option of the CLI catalog.
struct CLICatalogOption
{
    QString id;
    QString label;
    std::optional<QStringList> versions;
    std::optional<QString> minVersion;

    bool operator==(const CLICatalogOption &) const = default;
};

struct CLICatalogKind
{
    QList<CLICatalogOption> models;
    QList<CLICatalogOption> efforts;
    std::optional<LaunchSpec> launch;
};

// What the CLI readiness store reads of the CLI catalog: its kinds. The catalog store itself
// belongs to the persona library, which implements it; until it exists the catalog is empty.
class CLICatalogSource
{
public:
    virtual ~CLICatalogSource() = default;
    virtual QHash<QString, CLICatalogKind> kinds() const { return {}; }
};

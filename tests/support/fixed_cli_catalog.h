/*
 * Serves catalog kinds from a map in memory, empty unless the constructor gets one; setKinds
 * replaces the whole map and sends no notice.
 */
#pragma once

#include "agents/ports/cli_catalog_source.h"

// A catalog with fixed contents.
class FixedCLICatalog final : public CLICatalogSource
{
public:
    explicit FixedCLICatalog(QHash<QString, CLICatalogKind> kinds = {})
        : m_kinds(std::move(kinds))
    { }
    QHash<QString, CLICatalogKind> kinds() const override { return m_kinds; }
    void setKinds(QHash<QString, CLICatalogKind> kinds) { m_kinds = std::move(kinds); }

private:
    QHash<QString, CLICatalogKind> m_kinds;
};

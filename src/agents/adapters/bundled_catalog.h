#pragma once

#include "agents/ports/cli_catalog_source.h"

#include <QList>

// The models and efforts the coding tools' rows give the bundled catalogue, the one the program
// offers until a downloaded catalogue replaces it. Pure.
namespace BundledCatalog {

enum class Efforts {
    Standard, // "low", "medium", "high"
    Extended, // and "xhigh", "max"
};

QList<CLICatalogOption> efforts(Efforts range);
QList<CLICatalogOption> claudeModels();
QList<CLICatalogOption> codexModels();
QList<CLICatalogOption> cursorModels();
QList<CLICatalogOption> antigravityModels();

} // namespace BundledCatalog

/*
 * Turns a model wish into one id, trying the pin, then the catalog, then the wish's own ids.
 */
#include "model_resolution.h"

QString resolvedModel(const ModelSpec &spec, const QString &kind, const CLICatalog &catalog,
                      const std::optional<QString> &installedVersion)
{
    if (!spec.family || spec.family->isEmpty())
        return spec.prefers;
    if (spec.version && !spec.version->isEmpty() && *spec.version != QLatin1String("latest"))
        return *spec.version;
    if (installedVersion) {
        if (const std::optional<QString> best
            = catalog.bestVersion(*spec.family, kind, installedVersion))
            return *best;
        // `degradesTo` is used only if the catalog lists the family for this kind.
        return catalog.hasVersions(*spec.family, kind) ? spec.degradesTo : spec.prefers;
    }
    // With no installed version known, the first listed entry is taken.
    const QList<CLICatalogOption> versions = catalog.versions(*spec.family, kind);
    return versions.isEmpty() ? spec.prefers : versions.first().id;
}

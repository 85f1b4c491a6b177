#pragma once

#include "coordination/ports/agent_recipe.h"
#include "teams/catalog/cli_catalog.h"

#include <optional>

// The concrete model to launch for a model wish on a CLI kind: a pinned version, else the
// catalog's best version for the installed tool (`degradesTo` when the tool is too old for all
// of them), else `prefers`.
QString resolvedModel(const ModelSpec &spec, const QString &kind, const CLICatalog &catalog,
                      const std::optional<QString> &installedVersion);

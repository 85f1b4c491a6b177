#pragma once

#include "api/api_client.h"

#include <optional>

// Reads one workspace fact as text (a string as itself, an object or array as sorted compact
// JSON); absent when the fact does not exist or holds another kind of value.
namespace FactValueReader {
QCoro::Task<APIResult<std::optional<QString>>> read(APIClient &api, QString workspaceId,
                                                    QString key);
}

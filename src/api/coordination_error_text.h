#pragma once

#include "api_error.h"

#include <QString>

#include <optional>

// The sentence a person reads for a failed board or conversation action; no error value
// (nullopt) stands for a failure that is not the API client's.
QString coordinationErrorText(const std::optional<APIError> &error);

#pragma once

#include "api/credentials/broker_error.h"

#include <QByteArray>

// The one JSON line, ending in a line feed, that tells the AI tool why the helper stopped.
QByteArray helperErrorLine(const BrokerError &error);

// Writes the error line to standard error in one write and exits with status 1.
[[noreturn]] void reportHelperError(const BrokerError &error);

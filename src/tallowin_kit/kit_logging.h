/*
 * Declares the logging category, so including files can log through it.
 */
#pragma once

#include <QLoggingCategory>

namespace TallowinKit {
Q_DECLARE_LOGGING_CATEGORY(lcTallowinKit)
}

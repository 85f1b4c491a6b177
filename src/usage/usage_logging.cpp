/*
 * Defines the logging category under which usage messages can be filtered.
 */
#include "usage/usage_logging.h"

Q_LOGGING_CATEGORY(lcUsage, "com.tallowin.desktop.usage")

/*
 * Defines the logging category that the realtime code writes under.
 */
#include "realtime_logging.h"

Q_LOGGING_CATEGORY(lcRealtime, "com.tallowin.desktop.realtime")

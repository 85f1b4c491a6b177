/*
 * Defines the lcApi category that the API sources log to.
 */
#include "api_logging.h"

Q_LOGGING_CATEGORY(lcApi, "com.tallowin.desktop.api")

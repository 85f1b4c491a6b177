/*
 * Defines the category that the web sandbox logs its refusals to.
 */
#include "ui/web/web_logging.h"

Q_LOGGING_CATEGORY(lcWeb, "com.tallowin.desktop.ui")

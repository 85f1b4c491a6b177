/*
 * Defines the logging category that the UI kit's messages use.
 */
#include "ui/kit/kit_logging.h"

Q_LOGGING_CATEGORY(lcUiKit, "com.tallowin.desktop.ui-kit")

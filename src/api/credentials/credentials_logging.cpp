/*
 * Defines the category object behind the qCWarning calls of the keyring code.
 */
#include "credentials_logging.h"

Q_LOGGING_CATEGORY(lcCredentials, "com.tallowin.desktop.credentials")

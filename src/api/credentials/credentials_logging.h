#pragma once

#include <QLoggingCategory>

// "com.tallowin.desktop.credentials": keyring items and workspace credentials. Never log a key.
Q_DECLARE_LOGGING_CATEGORY(lcCredentials)

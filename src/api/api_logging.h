#pragma once

#include <QLoggingCategory>

// "com.tallowin.desktop.api": the cloud client, session and credentials. Never logs a token.
Q_DECLARE_LOGGING_CATEGORY(lcApi)

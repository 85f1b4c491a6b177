/*
 * Declares the logging category that including files pass to qCDebug and its kin.
 */
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcTerminal) // "com.tallowin.desktop.terminal"

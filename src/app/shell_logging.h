/*
 * Lets several sources log under one category, defined once elsewhere.
 */
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcShell) // "com.tallowin.desktop.shell"

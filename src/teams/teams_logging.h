/*
 * Declares the logging categories that teams and Steps sources share.
 */
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcTeams) // "com.tallowin.desktop.teams"

Q_DECLARE_LOGGING_CATEGORY(lcSteps) // "com.tallowin.desktop.steps"

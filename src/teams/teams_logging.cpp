/*
 * Defines the logging categories for teams and Steps messages.
 */
#include "teams_logging.h"

Q_LOGGING_CATEGORY(lcTeams, "com.tallowin.desktop.teams")
Q_LOGGING_CATEGORY(lcSteps, "com.tallowin.desktop.steps")

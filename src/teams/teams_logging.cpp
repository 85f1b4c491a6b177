#include "teams_logging.h"

Q_LOGGING_CATEGORY(lcTeams, "com.tallowin.desktop.teams")

/*
 * Defines the header's three categories once; a second definition elsewhere would break linking.
 */
#include "logging.h"

Q_LOGGING_CATEGORY(lcDesktop, "com.tallowin.desktop")
Q_LOGGING_CATEGORY(lcDispatch, "com.tallowin.dispatch")
Q_LOGGING_CATEGORY(lcAgentHistory, "com.tallowin.agent-history")

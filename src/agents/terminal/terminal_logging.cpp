/*
 * Defines the category once; a second definition would break linking.
 */
#include "agents/terminal/terminal_logging.h"

Q_LOGGING_CATEGORY(lcTerminal, "com.tallowin.desktop.terminal")

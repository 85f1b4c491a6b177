#include "shell_logging.h"

Q_LOGGING_CATEGORY(lcShell, "com.tallowin.desktop.shell")

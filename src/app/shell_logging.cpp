#include "shell_logging.h"

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

Q_LOGGING_CATEGORY(lcShell, "com.tallowin.desktop.shell")

#pragma once

#include <QLoggingCategory>

// The web engine module's own copy of the ui area's category (the module links none of the
// area's code): the same name, so the same rules filter it.
Q_DECLARE_LOGGING_CATEGORY(lcWeb) // "com.tallowin.desktop.ui"

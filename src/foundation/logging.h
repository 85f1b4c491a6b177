#pragma once

#include <QLoggingCategory>

// The three log families. Each component declares its own category below one of them,
// named "<family>.<component>" (for example "com.tallowin.desktop.steps"), in its own folder.
// Plain diagnostic lines start with a bracketed area tag: qCInfo(lcDispatch) << "[deliver]" << ...
Q_DECLARE_LOGGING_CATEGORY(lcDesktop) // "com.tallowin.desktop"
Q_DECLARE_LOGGING_CATEGORY(lcDispatch) // "com.tallowin.dispatch"
Q_DECLARE_LOGGING_CATEGORY(lcAgentHistory) // "com.tallowin.agent-history"
